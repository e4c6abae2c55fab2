// The search engine of a find bar over one scrolling element: it searches the element's text and
// draws the hits in an overlay inside it, redrawn at most once per frame while the element scrolls
// or resizes.
import { useCallback, useEffect, useLayoutEffect, useMemo, useState } from 'react';
import { useScrollToStay } from '../Conversation/scrollToStay';
import type { FindQuery, SearchEngine } from './FindBar';
import { findHits } from './findHits';
import { changesText, drawHits, removeOverlay } from './findOverlay';

let drawing: symbol | null = null;

/**
 * Text can change under one generation, as when plain lines give way to their Markdown once it
 * has loaded: the hits found in the old nodes would mark nothing. Counted once a frame.
 */
function useRenderCount(scope: HTMLElement | null): number {
  const [rendered, setRendered] = useState(0);
  useEffect(() => {
    if (!scope) return;
    let frame = 0;
    const observer = new MutationObserver((records) => {
      if (frame || !records.some(changesText)) return;
      frame = requestAnimationFrame(() => {
        frame = 0;
        setRendered((count) => count + 1);
      });
    });
    observer.observe(scope, { childList: true, subtree: true, characterData: true });
    return () => {
      observer.disconnect();
      cancelAnimationFrame(frame);
    };
  }, [scope]);
  return rendered;
}

/** `generation` changes whenever the scope's content changes. */
export function useScopeSearch(
  scope: HTMLElement | null,
  generation: number,
  onClose: () => void,
): SearchEngine {
  const [query, setQuery] = useState<FindQuery>({ text: '', matchCase: false, regex: false });
  const [current, setCurrent] = useState(0);
  const [me] = useState(() => Symbol('find-bar'));
  const [owner, setOwner] = useState(0);
  const rendered = useRenderCount(scope);
  const scrolling = useScrollToStay(scope);

  const hits = useMemo(
    () => (scope ? findHits(scope, query.text, query) : []),
    // The generation and the count of renders stand for the scope's content.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [scope, query, generation, rendered],
  );
  const shown = hits.length === 0 ? 0 : Math.min(current, hits.length - 1);

  const claim = useCallback(() => {
    drawing = me;
    setOwner((count) => count + 1);
  }, [me]);

  // The newest bar draws; this runs before the drawing effect below.
  useLayoutEffect(() => {
    drawing = me;
  }, [me]);

  const close = useCallback(() => {
    if (drawing === me) drawing = null;
    if (scope) {
      removeOverlay(scope);
      const selection = scope.ownerDocument.getSelection();
      if (selection?.anchorNode && scope.contains(selection.anchorNode))
        selection.removeAllRanges();
    }
    onClose();
  }, [me, scope, onClose]);

  // Removing the overlay when the bar goes away without its close button.
  useEffect(
    () => () => {
      if (drawing === me) drawing = null;
      if (scope) removeOverlay(scope);
    },
    [me, scope],
  );

  useLayoutEffect(() => {
    if (!scope || drawing !== me) return;
    let frame = 0;
    const redraw = () => {
      if (frame) return;
      frame = requestAnimationFrame(() => {
        frame = 0;
        if (drawing === me) drawHits(scope, hits, shown);
      });
    };
    drawHits(scope, hits, shown);
    scope.addEventListener('scroll', redraw, { passive: true });
    const resize = new ResizeObserver(redraw);
    resize.observe(scope);
    return () => {
      cancelAnimationFrame(frame);
      scope.removeEventListener('scroll', redraw);
      resize.disconnect();
    };
  }, [scope, hits, shown, me, owner]);

  const go = (step: number) => {
    if (hits.length === 0) return;
    const next = (shown + step + hits.length) % hits.length;
    setCurrent(next);
    const hit = hits[next]!;
    const element = hit.startContainer.parentElement;
    if (element) scrolling.go({ target: element, standing: 'center' });
    const selection = document.getSelection();
    selection?.removeAllRanges();
    selection?.addRange(hit);
  };

  return {
    query: (next) => {
      if (next.text !== query.text) setCurrent(0);
      setQuery(next);
    },
    next: () => go(1),
    previous: () => go(-1),
    count: hits.length,
    current: hits.length === 0 ? -1 : shown,
    close,
    claim,
  };
}
