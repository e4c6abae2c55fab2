import { type RefObject, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { FindBar } from '../../components/FindBar/FindBar';
import { drawHits, removeOverlay } from '../../components/FindBar/findOverlay';
import { highlightCode, knowsLanguage } from './highlight';
import { blocksInView, lineAt, lineStarts, linesOf } from './lineIndex';
import { drawnHits } from './textMarks';
import { type TextHit, useTextSearch } from './textSearch';
import './CodeView.css';

export interface CodeViewProps {
  code: string;
  language?: string;
  startLine?: number;
  className?: string;
}

/** Lines coloured and drawn as one piece. */
const BLOCK_LINES = 200;
/** Up to this many lines the whole text is in the page; beyond, only the blocks near the view. */
const WHOLE_LINES = 2000;
/** The height of a line in pixels, fixed so that any line's place is known without drawing it. */
const LINE_PX = 20;
const PAD_PX = 12;

/** One piece, coloured once when it is first drawn. */
function CodeChunk({ code, language, from }: { code: string; language?: string; from: number }) {
  const html = useMemo(() => highlightCode(code, language), [code, language]);
  return <code className="hljs" data-from={from} dangerouslySetInnerHTML={{ __html: html }} />;
}

function scroller(element: HTMLElement): HTMLElement | null {
  for (let at = element.parentElement; at; at = at.parentElement) {
    const { overflowY } = getComputedStyle(at);
    if (overflowY === 'auto' || overflowY === 'scroll') return at;
  }
  return null;
}

/** The blocks that meet the view of the element's scroller, with a screenful either side. */
function useBlocksInView(view: RefObject<HTMLDivElement | null>, blocks: number, whole: boolean) {
  const [range, setRange] = useState({ first: 0, last: 0 });
  useEffect(() => {
    const element = view.current;
    if (whole || !element) return;
    const outer = scroller(element);
    let frame = 0;
    const measure = () => {
      frame = 0;
      const box = element.getBoundingClientRect();
      const seen = outer
        ? outer.getBoundingClientRect()
        : { top: 0, height: document.documentElement.clientHeight };
      const top = seen.top - box.top - PAD_PX;
      const next = blocksInView(
        top - seen.height,
        top + 2 * seen.height,
        LINE_PX,
        BLOCK_LINES,
        blocks,
      );
      setRange((shown) => (shown.first === next.first && shown.last === next.last ? shown : next));
    };
    const later = () => {
      if (!frame) frame = requestAnimationFrame(measure);
    };
    measure();
    const target: HTMLElement | Window = outer ?? window;
    target.addEventListener('scroll', later, { passive: true });
    const resize = new ResizeObserver(later);
    resize.observe(outer ?? document.documentElement);
    return () => {
      cancelAnimationFrame(frame);
      target.removeEventListener('scroll', later);
      resize.disconnect();
    };
  }, [view, blocks, whole]);
  return whole ? { first: 0, last: blocks - 1 } : range;
}

/**
 * Read-only code with line numbers and syntax colours; needs no editor. A long text keeps only
 * the lines near the view in the page, so its cost does not grow with its length.
 */
export function CodeView({ code, language, startLine = 1, className }: CodeViewProps) {
  const starts = useMemo(() => lineStarts(code), [code]);
  const lines = starts.length;
  const blocks = Math.ceil(lines / BLOCK_LINES);
  const whole = lines <= WHOLE_LINES;
  const view = useRef<HTMLDivElement>(null);
  const { first, last } = useBlocksInView(view, blocks, whole);
  const { t } = useTranslation('session');
  const [finding, setFinding] = useState(false);

  // Lines have a fixed height, so a hit's line is scrolled to without drawing what lies between.
  const reveal = (hit: TextHit) => {
    const element = view.current;
    if (!element) return;
    const outer = scroller(element);
    const line = PAD_PX + lineAt(starts, hit.from) * LINE_PX;
    if (outer) {
      const top =
        element.getBoundingClientRect().top - outer.getBoundingClientRect().top + outer.scrollTop;
      outer.scrollTop = top + line - (outer.clientHeight - LINE_PX) / 2;
    } else {
      const top = element.getBoundingClientRect().top + window.scrollY;
      window.scrollTo({ top: top + line - (window.innerHeight - LINE_PX) / 2 });
    }
  };
  const search = useTextSearch(code, reveal, () => setFinding(false));
  const { hits, current } = search;

  useLayoutEffect(() => {
    const element = view.current;
    if (!element) return;
    if (!finding) {
      removeOverlay(element);
      return;
    }
    const pieces = element.querySelectorAll<HTMLElement>('.code-view__code > code');
    const drawn = drawnHits(pieces, hits, current);
    drawHits(element, drawn.ranges, drawn.current);
  }, [finding, hits, current, first, last, code]);

  const firstLine = first * BLOCK_LINES;
  const endLine = Math.min(lines, (last + 1) * BLOCK_LINES);
  const numbers: number[] = [];
  for (let line = firstLine; line < endLine; line += 1) numbers.push(startLine + line);
  const pieces: { index: number; text: string }[] = [];
  for (let block = first; block <= last; block += 1) {
    const end = Math.min(lines, (block + 1) * BLOCK_LINES);
    pieces.push({ index: block, text: linesOf(code, starts, block * BLOCK_LINES, end) });
  }
  // The lines not in the page keep their room, above and below those that are.
  const room = whole
    ? undefined
    : {
        paddingTop: PAD_PX + firstLine * LINE_PX,
        paddingBottom: PAD_PX + (lines - endLine) * LINE_PX,
      };
  const digits = String(startLine + lines - 1).length;
  // Guessing the language block by block costs more than drawing them, and a long text without a
  // language the highlighter knows is data (reads, alignments, logs), not code.
  const coloured = whole || knowsLanguage(language) ? language : 'plaintext';

  return (
    <>
      {finding && (
        <div className="code-view__find">
          <FindBar engine={search} label={t('find.inText')} />
        </div>
      )}
      <div
        ref={view}
        className={['code-view', className].filter(Boolean).join(' ')}
        data-hscroll=""
        data-lines={lines}
        tabIndex={0}
        onKeyDown={(event) => {
          if (
            (event.ctrlKey || event.metaKey) &&
            !event.shiftKey &&
            event.key.toLowerCase() === 'f'
          ) {
            event.preventDefault();
            event.stopPropagation();
            setFinding(true);
          }
        }}
      >
        <pre
          className="code-view__gutter"
          aria-hidden="true"
          style={{ ...room, minWidth: `max(3.5em, calc(${digits}ch + 2 * var(--space-3)))` }}
        >
          {numbers.join('\n')}
        </pre>
        <pre className="code-view__code" style={room}>
          {pieces.map((piece) => (
            <CodeChunk
              key={piece.index}
              code={piece.text}
              language={coloured}
              from={starts[piece.index * BLOCK_LINES] ?? 0}
            />
          ))}
        </pre>
      </div>
    </>
  );
}
