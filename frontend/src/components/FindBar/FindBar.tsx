// A find bar over one scrolling element: it searches the element's text and draws the hits in an
// overlay inside it, redrawn at most once per frame while the element scrolls or resizes.
import { CaseSensitive, ChevronDown, ChevronUp, Regex, X } from 'lucide-react';
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { paintedBox, paintedRangeBox, paintedRangeLines } from '../../core/paintedBox';
import { findHits } from './findHits';
import './FindBar.css';

export interface FindBarProps {
  scope: HTMLElement | null;
  /** Changes whenever the scope's content changes. */
  generation: number;
  onClose: () => void;
}

const OVERLAY_ATTRIBUTE = 'data-vyd-find-overlay';
let drawing: symbol | null = null;

const skipped = (node: Node | null) =>
  node instanceof Element && node.closest('[data-find-skip]') !== null;

/** A change to the searched text, not to the bar or its marks. */
function changesText(record: MutationRecord): boolean {
  const target = record.target instanceof Element ? record.target : record.target.parentElement;
  if (skipped(target)) return false;
  const nodes = [...record.addedNodes, ...record.removedNodes];
  return record.type !== 'childList' || !nodes.every(skipped);
}

function overlayOf(scope: HTMLElement): HTMLElement {
  let overlay = scope.querySelector<HTMLElement>(`:scope > [${OVERLAY_ATTRIBUTE}]`);
  if (!overlay) {
    overlay = scope.ownerDocument.createElement('div');
    overlay.setAttribute(OVERLAY_ATTRIBUTE, '');
    overlay.setAttribute('data-find-skip', '');
    overlay.setAttribute('aria-hidden', 'true');
    overlay.className = 'vyd-find-overlay';
    if (getComputedStyle(scope).position === 'static') scope.style.position = 'relative';
  }
  if (scope.lastElementChild !== overlay) scope.appendChild(overlay);
  return overlay;
}

function draw(scope: HTMLElement, hits: Range[], current: number) {
  const overlay = overlayOf(scope);
  overlay.replaceChildren();
  const box = paintedBox(scope);
  const scale = scope.offsetWidth > 0 ? box.width / scope.offsetWidth : 1;
  const view = box.height;
  hits.forEach((hit, index) => {
    const bounds = paintedRangeBox(hit);
    if (bounds.bottom < box.top - view || bounds.top > box.bottom + view) return;
    for (const rect of paintedRangeLines(hit)) {
      const mark = scope.ownerDocument.createElement('div');
      mark.className = index === current ? 'vyd-find-hit vyd-find-hit-current' : 'vyd-find-hit';
      mark.style.left = `${(rect.left - box.left) / scale + scope.scrollLeft}px`;
      mark.style.top = `${(rect.top - box.top) / scale + scope.scrollTop}px`;
      mark.style.width = `${rect.width / scale}px`;
      mark.style.height = `${rect.height / scale}px`;
      overlay.appendChild(mark);
    }
  });
}

export function FindBar({ scope, generation, onClose }: FindBarProps) {
  const { t } = useTranslation('session');
  const [query, setQuery] = useState('');
  const [matchCase, setMatchCase] = useState(false);
  const [regex, setRegex] = useState(false);
  const [current, setCurrent] = useState(0);
  const [me] = useState(() => Symbol('find-bar'));
  const [owner, setOwner] = useState(0);
  const input = useRef<HTMLInputElement>(null);
  const bar = useRef<HTMLDivElement>(null);

  // Text can change under one generation, as when plain lines give way to their Markdown once it
  // has loaded: the hits found in the old nodes would mark nothing. Taken again once a frame.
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

  const hits = useMemo(
    () => (scope ? findHits(scope, query, { matchCase, regex }) : []),
    // The generation and the count of renders stand for the scope's content.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [scope, query, matchCase, regex, generation, rendered],
  );
  const shown = hits.length === 0 ? 0 : Math.min(current, hits.length - 1);

  const claim = useCallback(() => {
    drawing = me;
    setOwner((count) => count + 1);
  }, [me]);

  // The newest bar draws; this runs before the drawing effect below.
  useLayoutEffect(() => {
    drawing = me;
    input.current?.focus();
  }, [me]);

  const close = useCallback(() => {
    if (drawing === me) drawing = null;
    if (scope) {
      scope.querySelector(`:scope > [${OVERLAY_ATTRIBUTE}]`)?.remove();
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
      scope?.querySelector(`:scope > [${OVERLAY_ATTRIBUTE}]`)?.remove();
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
        if (drawing === me) draw(scope, hits, shown);
      });
    };
    draw(scope, hits, shown);
    scope.addEventListener('scroll', redraw, { passive: true });
    const resize = new ResizeObserver(redraw);
    resize.observe(scope);
    return () => {
      cancelAnimationFrame(frame);
      scope.removeEventListener('scroll', redraw);
      resize.disconnect();
    };
  }, [scope, hits, shown, me, owner]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented) return;
      if (document.querySelector('[role="dialog"], [role="menu"]')) return;
      close();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [close]);

  const go = (step: number) => {
    if (hits.length === 0) return;
    const next = (shown + step + hits.length) % hits.length;
    setCurrent(next);
    const hit = hits[next]!;
    hit.startContainer.parentElement?.scrollIntoView({ block: 'center', behavior: 'smooth' });
    const selection = document.getSelection();
    selection?.removeAllRanges();
    selection?.addRange(hit);
  };

  const keepFocus = (event: React.MouseEvent) => event.preventDefault();
  const counter =
    query === '' ? '' : hits.length === 0 ? t('find.noResults') : `${shown + 1}/${hits.length}`;

  return (
    <div
      ref={bar}
      className="find-bar"
      role="search"
      data-find-skip
      onFocus={claim}
      onKeyDown={(event) => {
        event.stopPropagation();
        if (event.key === 'Escape') {
          event.preventDefault();
          close();
        } else if (event.key === 'Enter') {
          event.preventDefault();
          go(event.shiftKey ? -1 : 1);
        }
      }}
    >
      <input
        ref={input}
        className="find-bar__input"
        aria-label={t('find.placeholder')}
        placeholder={t('find.placeholder')}
        value={query}
        onChange={(event) => {
          setQuery(event.target.value);
          setCurrent(0);
        }}
      />
      <span className="find-bar__count" aria-live="polite">
        {counter}
      </span>
      <button
        type="button"
        className="find-bar__button"
        aria-label={t('find.matchCase')}
        title={t('find.matchCase')}
        aria-pressed={matchCase}
        onMouseDown={keepFocus}
        onClick={() => setMatchCase(!matchCase)}
      >
        <CaseSensitive />
      </button>
      <button
        type="button"
        className="find-bar__button"
        aria-label={t('find.regex')}
        title={t('find.regex')}
        aria-pressed={regex}
        onMouseDown={keepFocus}
        onClick={() => setRegex(!regex)}
      >
        <Regex />
      </button>
      <button
        type="button"
        className="find-bar__button"
        aria-label={t('find.previous')}
        title={t('find.previous')}
        onMouseDown={keepFocus}
        onClick={() => go(-1)}
      >
        <ChevronUp />
      </button>
      <button
        type="button"
        className="find-bar__button"
        aria-label={t('find.next')}
        title={t('find.next')}
        onMouseDown={keepFocus}
        onClick={() => go(1)}
      >
        <ChevronDown />
      </button>
      <button
        type="button"
        className="find-bar__button"
        aria-label={t('find.close')}
        title={t('find.close')}
        onMouseDown={keepFocus}
        onClick={close}
      >
        <X />
      </button>
    </div>
  );
}
