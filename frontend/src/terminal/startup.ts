// What a terminal pane types into its shell by itself: a coding agent's resume command, or the
// pane's own start command.
import type { PaneContent, TerminalAgent } from '../core/layoutTree';
import { isObject } from '../core/jsonShape';

type TerminalContent = Extract<PaneContent, { kind: 'terminal' }>;

// The id goes into a shell command line: anything beyond these characters could change it.
const SAFE_SESSION_ID = /^[A-Za-z0-9_-]+$/;

export function resumeCommand(agent: Pick<TerminalAgent, 'kind' | 'sessionId'>): string | null {
  if (!SAFE_SESSION_ID.test(agent.sessionId)) return null;
  return agent.kind === 'claude'
    ? `claude --resume ${agent.sessionId}`
    : `codex resume ${agent.sessionId}`;
}

/**
 * The command for a shell that `terminal_open` has just started. A shell left running across a
 * page reload already ran it (and may be running the agent now): it gets nothing.
 */
export function terminalStartup(content: TerminalContent, started: boolean): string | null {
  if (!started) return null;
  const resume = content.agent?.running ? resumeCommand(content.agent) : null;
  return resume ?? content.command ?? null;
}

/** `terminal_open` answers {started}; anything else is not known to be a new shell. */
export function shellStarted(answer: unknown): boolean {
  return isObject(answer) && answer.started === true;
}
