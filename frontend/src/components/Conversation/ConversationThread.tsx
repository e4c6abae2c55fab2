// A conversation's thread: turns of the user's messages, the agent's answers and the work in
// between, with the cards for findings, artifacts and notices.
import { useMemo, useRef } from 'react';
import { prepareAnswers } from '../../viewers/MarkdownView/LazyMarkdownView';
import { drawnAnswers, prepareBlocks, splitTurns, type ViewBlock } from './threadModel';
import type { ThreadHandlers } from './threadHandlers';
import { TurnView } from './TurnView';
import { useDrawnFrom, type PrepareTurn } from './useDrawnFrom';
import './ConversationThread.css';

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
  return (
    <div className="conversation-thread" ref={root}>
      {turns.slice(from).map((turn, index) => (
        <TurnView
          key={turn.lead?.at ?? `start`}
          turn={turn}
          number={from + index + 1}
          handlers={handlers}
          contextLimit={contextLimit}
          reviewBusy={reviewBusy}
          workspaceDirectory={workspaceDirectory}
        />
      ))}
    </div>
  );
}
