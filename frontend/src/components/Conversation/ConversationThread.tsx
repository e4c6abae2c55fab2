// A conversation's thread: turns of the user's messages, the agent's answers and the work in
// between, with the cards for findings, artifacts and notices.
import { useMemo, useRef } from 'react';
import { prepareAnswers } from '../../viewers/MarkdownView/LazyMarkdownView';
import { drawnAnswers, prepareBlocks, splitTurns, type ViewBlock } from './threadModel';
import type { ThreadHandlers } from './threadHandlers';
import { TurnView } from './TurnView';
import { useDrawnFrom, type PrepareTurn } from './useDrawnFrom';
import './ConversationThread.css';

// Turns stand in groups, each laid out only near the view: a thousand turns each skipped on its
// own still cost every frame of a scroll its tracking, layout and paint walk over all of them.
export const GROUP_TURNS = 16;
// A turn's height until it is first laid out, as the turn's own style estimates it.
const TURN_ESTIMATE_PX = 480;

export interface ConversationThreadProps {
  blocks: readonly ViewBlock[];
  handlers?: ThreadHandlers;
  workspaceDirectory?: string | null;
  contextLimit?: number;
  /** A background review is queued or running: re-checking must wait. */
  reviewBusy?: boolean;
}

export function ConversationThread({
  blocks,
  handlers,
  contextLimit = 0,
  reviewBusy = false,
  workspaceDirectory = null,
}: ConversationThreadProps) {
  const turns = useMemo(() => splitTurns(prepareBlocks(blocks)), [blocks]);
  const root = useRef<HTMLDivElement>(null);
  // An earlier turn's answers are rendered a piece per step before it is drawn.
  const prepare: PrepareTurn = (index, deadline) => {
    const turn = turns[index];
    return !turn || prepareAnswers(drawnAnswers(turn), deadline);
  };
  const from = useDrawnFrom(blocks[0], turns.length, root, prepare);
  const groups: number[] = [];
  for (let start = from - (from % GROUP_TURNS); start < turns.length; start += GROUP_TURNS)
    groups.push(start);
  return (
    <div className="conversation-thread" ref={root}>
      {groups.map((start) => {
        const shown = turns.slice(Math.max(start, from), start + GROUP_TURNS);
        return (
          <div
            key={start}
            className="turn-group"
            style={{ containIntrinsicSize: `auto ${shown.length * TURN_ESTIMATE_PX}px` }}
          >
            {shown.map((turn, index) => (
              <TurnView
                key={turn.lead?.at ?? `start`}
                turn={turn}
                number={Math.max(start, from) + index + 1}
                handlers={handlers}
                contextLimit={contextLimit}
                reviewBusy={reviewBusy}
                workspaceDirectory={workspaceDirectory}
              />
            ))}
          </div>
        );
      })}
    </div>
  );
}
