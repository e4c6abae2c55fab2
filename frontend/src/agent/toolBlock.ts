// How one tool call of the agent is shown: a verb and a short title, the command or file it
// touched, what it wrote, and its output as a terminal would show it, cut to a size the page keeps.
import type { AgentEvent, ToolStatus } from './agentConnection';
import { asObject, asText, nonEmptyText, type JsonObject } from '../core/jsonShape';

export type BlockStatus = ToolStatus | 'waiting-approval';

export interface ToolCallBlock {
  kind: 'tool-call';
  title: string;
  status: BlockStatus;
  tool: string;
  verb?: string;
  command?: string;
  filePath?: string;
  content?: string;
  diff?: string;
  partialOutput?: string;
  output?: string;
  startedAt?: number;
  endedAt?: number;
  childSessionId?: string;
  /** A command the user typed: its whole output, shown under the echo. */
  outputSummary?: string;
}

export type ToolEvent = Extract<AgentEvent, { type: 'tool.updated' }>;

export const OUTPUT_LIMIT = 64000;
export const PARTIAL_OUTPUT_LIMIT = 4000;

/** Each line keeps what follows its last carriage return, as a terminal would show it. */
export function terminalText(text: string): string {
  return text
    .split('\n')
    .map((line) => line.slice(line.lastIndexOf('\r') + 1))
    .join('\n');
}

function lastPart(text: string, limit: number): string {
  return text.length > limit ? '…' + text.slice(-limit) : text;
}

function keptOutput(output: string | undefined): string | undefined {
  if (output === undefined || output.trim() === '') return undefined;
  return lastPart(terminalText(output), OUTPUT_LIMIT).trimEnd();
}

function firstPart(text: string): string {
  return text.length > OUTPUT_LIMIT ? text.slice(0, OUTPUT_LIMIT) + '\n…' : text;
}

const BASE_FOLDER = /\S*(?:Veyra|Documents\/Tamsu)\//g;

/** Paths inside the workspace base are shown from the base on. */
export function shortened(text: string): string {
  const short = text.replace(BASE_FOLDER, '').trim();
  return short === '' ? text : short;
}

const LEADING_CD = /^cd\s+(?:"[^"]*"|'[^']*'|[^\s&;]+)\s*(?:&&|;)\s*/;

function commandTitle(command: string): string {
  let title = shortened(command).replace(/\s+/g, ' ').trim();
  for (
    let next = title.replace(LEADING_CD, '');
    next !== title;
    next = title.replace(LEADING_CD, '')
  )
    title = next;
  return title;
}

const EDIT_TOOLS = ['edit', 'str_replace_editor', 'apply_patch'];

const VERBS: Record<string, string> = {
  write: 'Created',
  create: 'Created',
  edit: 'Edited',
  str_replace_editor: 'Edited',
  apply_patch: 'Edited',
  read: 'Read',
  grep: 'Searched',
  glob: 'Searched',
  list: 'Listed',
  webfetch: 'Fetched',
  bash: 'Ran',
};

function inputPath(input: JsonObject): string | undefined {
  return nonEmptyText(input.filePath) ?? nonEmptyText(input.path);
}

export function toolTitle(tool: string, title: string | undefined, input: JsonObject) {
  const path = inputPath(input);
  const fallback = shortened(title?.trim() || asText(input.command) || path || tool || 'tool');
  const name = tool.toLowerCase();
  const verb = VERBS[name];
  let shown: string | undefined;
  if (name === 'bash') {
    const command = nonEmptyText(input.command);
    shown = command === undefined ? undefined : commandTitle(command);
  } else if (name === 'grep' || name === 'glob') shown = nonEmptyText(input.pattern);
  else if (name === 'webfetch') shown = nonEmptyText(input.url);
  else if (verb !== undefined && path !== undefined) shown = shortened(path);
  return { title: shown || fallback, ...(verb !== undefined ? { verb } : {}) };
}

function editDiff(input: JsonObject): string | undefined {
  const before = asText(input.oldString);
  const after = asText(input.newString);
  if (before === undefined && after === undefined) return undefined;
  const lines = (text: string | undefined, mark: string) =>
    text === undefined ? [] : text.split('\n').map((line) => mark + line);
  return [...lines(before, '- '), ...lines(after, '+ ')].join('\n');
}

export interface ToolBlockOptions {
  /** A turn of a command the user typed, whose output is shown whole. */
  shellTurn?: boolean;
  /** A call read back from history: no partial output, and diffs only from what it stored. */
  fromHistory?: boolean;
}

/** The block of a tool call; `old` is the block the call showed before this update. */
export function toolBlock(
  event: ToolEvent,
  old?: ToolCallBlock,
  options: ToolBlockOptions = {},
): ToolCallBlock {
  const input = asObject(event.input) ?? {};
  const name = event.tool.toLowerCase();
  const command = asText(input.command);
  const path = inputPath(input);
  const content = asText(input.content);
  const diffText =
    event.diff ?? old?.diff ?? (EDIT_TOOLS.includes(name) ? editDiff(input) : undefined);
  const partial =
    event.status === 'running' && event.partialOutput !== undefined && !options.fromHistory
      ? lastPart(terminalText(event.partialOutput), PARTIAL_OUTPUT_LIMIT)
      : undefined;
  const output = keptOutput(event.output);
  const outputSummary =
    options.shellTurn && name === 'bash' && event.output !== undefined
      ? event.output.trimEnd()
      : undefined;
  const optional: Partial<ToolCallBlock> = {
    ...toolTitle(event.tool, event.title, input),
    command,
    filePath: path === undefined ? undefined : shortened(path),
    content: content === undefined ? undefined : firstPart(content),
    diff: diffText === undefined ? undefined : firstPart(diffText),
    partialOutput: partial,
    output,
    startedAt: event.startedAt ?? old?.startedAt,
    endedAt: event.endedAt ?? old?.endedAt,
    childSessionId: event.childSessionId ?? old?.childSessionId,
    outputSummary,
  };
  const present = Object.fromEntries(
    Object.entries(optional).filter(([, value]) => value !== undefined),
  ) as Partial<ToolCallBlock>;
  return {
    kind: 'tool-call',
    title: present.title ?? event.tool,
    status: event.status,
    tool: event.tool,
    ...present,
  };
}
