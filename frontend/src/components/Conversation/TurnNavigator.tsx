// A column of marks beside the conversation, one per turn: the turn in view is highlighted,
// hovering a mark previews the turn, a click scrolls to it.
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { Tooltip } from '../../ui/Tooltip/Tooltip';
import { plainText } from '../../core/markdownText';
import { paintedScale } from '../../ui/paintedBox/paintedBox';
import { useScrollToStay } from './scrollToStay';
import { prepareBlocks, splitTurns, type ViewBlock } from './threadModel';
import './TurnNavigator.css';

const PREVIEW_LIMIT = 240;
// Plain previews by text: a streaming answer changes one text, the others are read once.
const previews = new Map<string, string>();

function preview(markdown: string): string {
  let plain = previews.get(markdown);
  if (plain === undefined) {
    plain = plainText(markdown, PREVIEW_LIMIT);
    if (previews.size > 2000) previews.clear();
    previews.set(markdown, plain);
  }
  return plain;
}
const BOTTOM_SLACK = 48;
const TOP_OFFSET = 16;
const EDGE_KEEP = 24;

/**
 * One mark; unchanged turns keep their marks while an answer streams. Which mark is active is set
 * on its element, not rendered: re-rendering a thousand marks on every frame of a scroll made
 * the frames late.
 */
const Mark = memo(function Mark({
  index,
  prompt,
  reply,
  label,
  onJump,
}: {
  index: number;
  prompt: string;
  reply: string;
  label: string;
  onJump: (index: number) => void;
}) {
  return (
    <Tooltip
      label={
        <span className="turn-nav__preview">
          <strong>{prompt}</strong>
          {reply && <span>{reply}</span>}
        </span>
      }
    >
      <button
        type="button"
        className="turn-nav__mark"
        aria-label={label}
        onClick={() => onJump(index)}
      />
    </Tooltip>
  );
});

/** Marks mark `index` of `column` as the active one, and no other. */
function markActive(column: HTMLElement, index: number) {
  for (const mark of column.querySelectorAll('[data-active]')) {
    if (mark === column.children[index]) continue;
    mark.removeAttribute('data-active');
    mark.removeAttribute('aria-current');
  }
  const mark = column.children[index];
  if (!mark || mark.hasAttribute('data-active')) return;
  mark.setAttribute('data-active', '');
  mark.setAttribute('aria-current', 'true');
}

export function TurnNavigator({
  blocks,
  scroller,
}: {
  blocks: readonly ViewBlock[];
  scroller: HTMLElement | null;
}) {
  const { t } = useTranslation('session');
  const turns = useMemo(() => splitTurns(prepareBlocks(blocks)), [blocks]);
  // Read once per change of the turns: the active mark changes on every frame of a scroll.
  const entries = useMemo(
    () =>
      turns.map((turn, index) => {
        const last = [...turn.answer].reverse().find(({ block }) => block.kind === 'agent');
        return {
          key: turn.lead?.at ?? 'start',
          prompt:
            turn.lead?.block.kind === 'user'
              ? preview(turn.lead.block.text)
              : t('turnNav.turn', { turn: index + 1 }),
          reply: last?.block.kind === 'agent' ? preview(last.block.markdown) : '',
          label: t('turnNav.jump', { turn: index + 1 }),
        };
      }),
    [turns, t],
  );
  const column = useRef<HTMLDivElement>(null);
  const hovered = useRef(false);

  // Keeps the active mark in sight unless the pointer is over the column. Done where the page was
  // just measured: in an effect, it laid out again a page that drawing earlier turns had changed.
  const kept = useRef(-1);
  const keepInSight = (index: number) => {
    const element = column.current;
    const mark = element?.children[index] as HTMLElement | undefined;
    kept.current = index;
    if (element) markActive(element, index);
    if (!element || !mark || hovered.current) return;
    if (mark.offsetTop - element.scrollTop < EDGE_KEEP)
      element.scrollTop = mark.offsetTop - EDGE_KEEP;
    else if (mark.offsetTop - element.scrollTop > element.clientHeight - EDGE_KEEP)
      element.scrollTop = mark.offsetTop - element.clientHeight + EDGE_KEEP;
  };

  // Marks drawn anew, as another conversation's are, come without the active one.
  useLayoutEffect(() => {
    if (column.current) markActive(column.current, kept.current);
  }, [entries, scroller]);

  useEffect(() => {
    if (!scroller) return;
    let frame = 0;
    const measure = () => {
      frame = 0;
      // The turns among the children of the thread's groups: a search of the whole thread, a
      // quarter of a million elements in a long conversation, took 15 ms of every frame.
      const groups = scroller.querySelector('.conversation-thread')?.children ?? [];
      const marks = [...groups].flatMap((group) => [...group.children]);
      if (!marks.length) return;
      const box = scroller.getBoundingClientRect();
      // The earliest turns of a long conversation may not be drawn yet: a turn is its number.
      const turnOf = (mark: Element) => Number((mark as HTMLElement).dataset.turn) - 1;
      let found = turnOf(marks[marks.length - 1]!);
      if (scroller.scrollHeight - scroller.scrollTop - scroller.clientHeight > BOTTOM_SLACK) {
        const line = box.top + box.height / 3;
        const scale = paintedScale(marks[0]!);
        // Turns stand in order: the last one whose top is above the line, by halving.
        let low = 0;
        let high = marks.length - 1;
        while (low < high) {
          const middle = (low + high + 1) >> 1;
          if (marks[middle]!.getBoundingClientRect().top * scale <= line) low = middle;
          else high = middle - 1;
        }
        found = turnOf(marks[low]!);
      }
      if (found !== kept.current) keepInSight(found);
    };
    const schedule = () => {
      if (!frame) frame = requestAnimationFrame(measure);
    };
    schedule();
    scroller.addEventListener('scroll', schedule, { passive: true });
    window.addEventListener('resize', schedule);
    return () => {
      cancelAnimationFrame(frame);
      scroller.removeEventListener('scroll', schedule);
      window.removeEventListener('resize', schedule);
    };
  }, [scroller, turns.length]);

  const scrolling = useScrollToStay(scroller);
  const jump = useCallback(
    (index: number) => {
      if (!scroller) return;
      // A turn not drawn yet is above the first one drawn, which is as near as the view goes.
      const target =
        scroller.querySelector<HTMLElement>(`[data-turn="${index + 1}"]`) ??
        scroller.querySelector<HTMLElement>('[data-turn]');
      if (!target) return;
      scrolling.go({ target, standing: TOP_OFFSET });
    },
    [scroller, scrolling],
  );

  if (turns.length < 2 || !scroller) return null;

  return (
    <nav
      ref={column}
      className="turn-nav"
      aria-label={t('turnNav.label')}
      data-find-skip
      onPointerEnter={() => (hovered.current = true)}
      onPointerLeave={() => (hovered.current = false)}
    >
      {entries.map((entry, index) => (
        <Mark
          key={entry.key}
          index={index}
          prompt={entry.prompt}
          reply={entry.reply}
          label={entry.label}
          onJump={jump}
        />
      ))}
    </nav>
  );
}
