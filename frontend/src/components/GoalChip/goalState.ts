// A conversation's goal as the agent's goal plug-in reports it, and how the chip names it.
import { asObject } from '../../core/jsonShape';
import { clamp } from '../../core/clamp';
export interface GoalState {
  objective: string;
  status: string;
  autoTurns: number;
  blocker?: string;
  lastStatus?: string;
  completionEvidence?: string;
}

export type GoalTone = 'accent' | 'ok' | 'error' | 'warning' | 'muted';

export type GoalLabel =
  { key: 'autoTurn'; count: number } | { key: 'running' | 'done' | 'blocked' | 'limit' | 'paused' };

const text = (value: unknown) => (typeof value === 'string' && value !== '' ? value : undefined);

/** The fields the chip reads; anything that is no goal reads as none. */
export function readGoalState(value: unknown): GoalState | null {
  const raw = asObject(value);
  if (!raw) return null;
  const turns =
    typeof raw.autoTurns === 'number' && Number.isFinite(raw.autoTurns) ? raw.autoTurns : 0;
  const state: GoalState = {
    objective: typeof raw.objective === 'string' ? raw.objective : '',
    status: typeof raw.status === 'string' ? raw.status : '',
    autoTurns: turns,
  };
  const blocker = text(raw.blocker);
  const lastStatus = text(raw.lastStatus);
  const evidence = text(raw.completionEvidence);
  if (blocker) state.blocker = blocker;
  if (lastStatus) state.lastStatus = lastStatus;
  if (evidence) state.completionEvidence = evidence;
  return state;
}

export function goalLabel(state: GoalState): { label: GoalLabel; tone: GoalTone } {
  switch (state.status) {
    case 'active':
      return state.autoTurns > 0
        ? { label: { key: 'autoTurn', count: state.autoTurns }, tone: 'accent' }
        : { label: { key: 'running' }, tone: 'accent' };
    case 'complete':
      return { label: { key: 'done' }, tone: 'ok' };
    case 'unmet':
      return { label: { key: 'blocked' }, tone: 'error' };
    case 'budgetLimited':
    case 'usageLimited':
      return { label: { key: 'limit' }, tone: 'warning' };
    default:
      return { label: { key: 'paused' }, tone: 'muted' };
  }
}

/** The tooltip's lines after "Goal: {objective}". */
export function goalDetails(state: GoalState): string[] {
  if (state.status === 'unmet' && state.blocker) return [`⚠ ${state.blocker}`];
  if ((state.status === 'budgetLimited' || state.status === 'usageLimited') && state.lastStatus)
    return [`⚠ ${state.lastStatus}`];
  if (state.status === 'complete' && state.completionEvidence)
    return [`✓ ${state.completionEvidence}`];
  return [];
}

/** The last known goal of each conversation, so that a chip coming back shows it at once. */
export const goalCache = new Map<string, GoalState | null>();

export const GOAL_POLL_MS = 4000;
export const CONTINUE_PROMPT = 'Continue working toward the active goal.';

/** Where a popover of `width` goes: under the button's right edge, or above it without room. */
export function popoverPlace(
  button: { top: number; bottom: number; right: number },
  size: { width: number; height: number },
  window: { width: number; height: number },
  margin = 8,
): { left: number; top: number; width: number } {
  const width = Math.min(size.width, window.width - 16);
  const left = clamp(button.right - width, margin, window.width - width - margin);
  const below = button.bottom + 4;
  const top =
    below + size.height <= window.height - margin
      ? below
      : Math.max(margin, button.top - 4 - size.height);
  return { left, top, width };
}
