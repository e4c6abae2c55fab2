// One turn of a thread: its lead message, the work folded or shown, and the answer.
import { AlertTriangle, ChevronRight } from 'lucide-react';
import { memo, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { ErrorBoundary } from '../../ui/ErrorBoundary/ErrorBoundary';
import { BlockView, type DrawProps } from './BlockView';
import { formatDuration } from './formatting';
import { turnFinished, uncheckedCitations } from './literatureCheck';
import {
  drawItems,
  segmentSpan,
  type Placed,
  type Segment,
  type Turn,
  type ViewToolCall,
} from './threadModel';
import { ToolGroup } from './ToolCalls';

function Items({ items, ...draw }: DrawProps & { items: Placed[] }) {
  return (
    <>
      {drawItems(items).map((item) =>
        item.kind === 'group' ? (
          <ToolGroup
            key={`g${item.items[0]!.at}`}
            calls={item.items.map((placed) => placed.block as ViewToolCall)}
            onOpenSubagent={draw.handlers?.onOpenSubagent}
          />
        ) : (
          <BlockView key={item.item.at} block={item.item.block} {...draw} />
        ),
      )}
    </>
  );
}

function FoldedSegment({ segment, ...draw }: DrawProps & { segment: Segment }) {
  const { t } = useTranslation('session');
  const [open, setOpen] = useState(false);
  const span = segmentSpan(segment.items);
  return (
    <div className="worked" data-open={open || undefined}>
      <button
        type="button"
        className="worked__toggle"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        <span>
          {span > 0 ? t('turn.workedFor', { duration: formatDuration(span) }) : t('turn.worked')}
        </span>
        <ChevronRight className="worked__chevron" />
        <span className="worked__rule" />
      </button>
      {open && (
        <div className="worked__body">
          <Items items={segment.items} {...draw} />
        </div>
      )}
    </div>
  );
}

function Answer({ answer, all, ...draw }: DrawProps & { answer: Placed[]; all: Placed[] }) {
  const { t } = useTranslation('session');
  const [revealed, setRevealed] = useState(false);
  const missing = useMemo(
    () => (turnFinished(answer) ? uncheckedCitations(all) : []),
    [answer, all],
  );
  if (missing.length > 0 && !revealed)
    return (
      <div className="literature-warning" role="alert">
        <AlertTriangle />
        <div>
          <p>{t('literatureEvidence.warning', { ids: missing.join(', ') })}</p>
          <button
            type="button"
            className="literature-warning__show"
            onClick={() => setRevealed(true)}
          >
            {t('literatureEvidence.showAnswer')}
          </button>
        </div>
      </div>
    );
  return <Items items={answer} {...draw} />;
}

/** The words of a turn as they were written: the user's message and the agent's answers. */
function turnText(turn: Turn): string {
  const blocks = [turn.lead, ...turn.segments.flatMap((segment) => segment.items), ...turn.answer];
  return blocks
    .map((placed) => {
      const block = placed?.block;
      if (block?.kind === 'user') return block.text;
      if (block?.kind === 'agent') return block.markdown;
      return '';
    })
    .filter((text) => text.trim() !== '')
    .join('\n\n');
}

function TurnViewBody({ turn, number, ...draw }: TurnProps) {
  return (
    <div className="turn" data-turn={number}>
      <ErrorBoundary kind="turn" raw={turnText(turn)} resetKey={turn}>
        <TurnContent turn={turn} number={number} {...draw} />
      </ErrorBoundary>
    </div>
  );
}

function TurnContent({ turn, ...draw }: TurnProps) {
  const all = useMemo(
    () => [...turn.segments.flatMap((segment) => segment.items), ...turn.answer],
    [turn],
  );
  return (
    <>
      {turn.lead && <BlockView block={turn.lead.block} {...draw} />}
      {turn.segments.map((segment) =>
        turn.folded && segment.foldable ? (
          <FoldedSegment key={segment.items[0]!.at} segment={segment} {...draw} />
        ) : (
          <Items key={segment.items[0]!.at} items={segment.items} {...draw} />
        ),
      )}
      {turn.answer.length > 0 && <Answer answer={turn.answer} all={all} {...draw} />}
    </>
  );
}

type TurnProps = DrawProps & { turn: Turn; number: number };

const sameItems = (a: Placed[], b: Placed[]) =>
  a.length === b.length && a.every((item, index) => item.block === b[index]!.block);

/** A turn whose blocks are the same objects draws the same: a streaming answer redraws one turn. */
function sameTurn(a: TurnProps, b: TurnProps): boolean {
  return (
    a.number === b.number &&
    a.handlers === b.handlers &&
    a.contextLimit === b.contextLimit &&
    a.reviewBusy === b.reviewBusy &&
    a.workspaceDirectory === b.workspaceDirectory &&
    a.turn.folded === b.turn.folded &&
    a.turn.lead?.block === b.turn.lead?.block &&
    sameItems(a.turn.answer, b.turn.answer) &&
    a.turn.segments.length === b.turn.segments.length &&
    a.turn.segments.every((segment, index) =>
      sameItems(segment.items, b.turn.segments[index]!.items),
    )
  );
}

export const TurnView = memo(TurnViewBody, sameTurn);
