// A conversation as a list of steps on three lanes (the user's input, the model, the tools), for
// the trajectory panel: what happened in which turn, how long each step took, what it returned.
import { plainText } from '../../core/markdownText';
import { firstLine, type ViewBlock } from './threadModel';

export type StepKind = 'user' | 'assistant' | 'tool' | 'system';
export type Lane = 'user' | 'model' | 'tool';

export interface Step {
  /** Position in the thread, which keys the step. */
  at: number;
  turn: number;
  kind: StepKind;
  lane: Lane | null;
  text: string;
  thinking?: true;
  name?: string;
  payload?: string;
  result?: string;
  error?: true;
  start?: number;
  end?: number;
}

const times = (start: number | undefined, end: number | undefined) => ({
  ...(start !== undefined ? { start } : {}),
  ...(end !== undefined ? { end } : {}),
});

function systemText(block: ViewBlock, compacted: string): string {
  switch (block.kind) {
    case 'reviewer':
      return block.note || block.findings.map((finding) => finding.title).join(' · ');
    case 'artifact':
      return block.filename;
    case 'status-line':
      return block.text;
    case 'compaction':
      return compacted;
    default:
      return '';
  }
}

/** Every block as a step; a user block after an earlier one starts the next turn. */
export function trajectorySteps(blocks: readonly ViewBlock[], compacted: string): Step[] {
  let turn = 1;
  let seenUser = false;
  return blocks.map((block, at): Step => {
    switch (block.kind) {
      case 'user':
        if (seenUser) turn++;
        seenUser = true;
        return { at, turn, kind: 'user', lane: 'user', text: plainText(block.text) };
      case 'agent':
        return {
          at,
          turn,
          kind: 'assistant',
          lane: 'model',
          text: plainText(block.markdown),
          ...times(block.created, block.completed),
        };
      case 'reasoning':
        return {
          at,
          turn,
          kind: 'assistant',
          lane: 'model',
          thinking: true,
          text: plainText(block.text),
        };
      case 'tool-call':
        return {
          at,
          turn,
          kind: 'tool',
          lane: 'tool',
          text: plainText(block.title),
          name: block.tool || block.verb || 'tool',
          payload: block.command ?? block.filePath ?? block.title,
          result: firstLine(block.output ?? block.outputSummary),
          ...(block.status === 'failed' ? { error: true as const } : {}),
          ...times(block.startedAt, block.endedAt),
        };
      default:
        return {
          at,
          turn,
          kind: 'system',
          lane: null,
          text: plainText(systemText(block, compacted)),
        };
    }
  });
}

/** Whether a step's text, tool name, payload or result holds the query, in any letter case. */
export function stepMatches(step: Step, query: string): boolean {
  const needle = query.trim().toLowerCase();
  if (!needle) return true;
  return [step.text, step.name, step.payload, step.result].some((field) =>
    field?.toLowerCase().includes(needle),
  );
}

export interface Span {
  step: Step;
  /** Share of the plot's width, from 0 to 1. */
  left: number;
  width: number;
}

/** Whether the steps have times enough to draw actual durations. */
export const hasTimes = (steps: readonly Step[]) =>
  steps.some((step) => step.start !== undefined && step.end !== undefined);

/**
 * The spans of the laned steps: with actual durations each covers its own start to end within
 * the whole range (a step without times starts where the one before ended), else all are equal.
 */
export function planSpans(steps: readonly Step[], actual: boolean): Span[] {
  const laned = steps.filter((step) => step.lane !== null);
  if (laned.length === 0) return [];
  if (!actual || !hasTimes(laned))
    return laned.map((step, index) => ({
      step,
      left: index / laned.length,
      width: 1 / laned.length,
    }));
  let previousEnd: number | undefined;
  const placed = laned.map((step) => {
    const start = step.start ?? previousEnd ?? step.end;
    const end = Math.max(step.end ?? start ?? 0, start ?? 0);
    if (end !== undefined) previousEnd = end;
    return { step, start, end };
  });
  const known = placed.filter((entry) => entry.start !== undefined);
  const from = Math.min(...known.map((entry) => entry.start!));
  const to = Math.max(...known.map((entry) => entry.end));
  const range = to - from || 1;
  return placed.map(({ step, start, end }) => {
    const begin = start ?? from;
    return { step, left: (begin - from) / range, width: Math.max(0, end - begin) / range };
  });
}

export interface TurnSummary {
  turn: number;
  firstUserText: string;
  count: number;
}

/** Per turn, its first user text and how many steps it holds, in turn order. */
export function turnSummaries(steps: readonly Step[]): TurnSummary[] {
  const summaries = new Map<number, TurnSummary>();
  for (const step of steps) {
    const summary = summaries.get(step.turn) ?? { turn: step.turn, firstUserText: '', count: 0 };
    summary.count++;
    if (step.kind === 'user' && !summary.firstUserText) summary.firstUserText = step.text;
    summaries.set(step.turn, summary);
  }
  return [...summaries.values()];
}

/** The child session's current activity, as its running turn would name it. */
export function workingLabel(
  blocks: readonly ViewBlock[],
  words: { writing: string; working: string },
): string {
  const reversed = [...blocks].reverse();
  const lastCall = reversed.find((block) => block.kind === 'tool-call');
  if (lastCall?.kind === 'tool-call') return lastCall.title;
  const lastShown = reversed.find((block) => block.kind !== 'reasoning');
  return lastShown?.kind === 'agent' ? words.writing : words.working;
}

/** A task's time: seconds under a minute, else minutes and seconds. */
export function taskClock(ms: number): { minutes: number; seconds: number } {
  const total = Math.max(0, Math.floor(ms / 1000));
  return { minutes: Math.floor(total / 60), seconds: total % 60 };
}
