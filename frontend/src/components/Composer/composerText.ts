// The composer's text rules: what a typed text means (prompt, slash command, shell command),
// the input history, the size at which a paste becomes a file, and how references are quoted.

export interface CommandEntry {
  name: string;
  description: string;
  source?: string;
}

export const HISTORY_LIMIT = 100;
export const PASTE_CHAR_LIMIT = 2000;
export const PASTE_LINE_LIMIT = 25;
export const QUOTE_LIMIT = 1000;

/** A pasted text this large is stored as a file instead of being inserted. */
export function pasteBecomesFile(text: string): boolean {
  return text.length > PASTE_CHAR_LIMIT || text.split('\n').length > PASTE_LINE_LIMIT;
}

/** The history with `text` added: never blank, never twice in a row, the oldest dropped. */
export function withHistoryEntry(history: readonly string[], text: string): string[] {
  if (text.trim() === '' || history.at(-1) === text) return history.slice();
  return [...history, text].slice(-HISTORY_LIMIT);
}

export function parseHistory(stored: string | null): string[] {
  try {
    const parsed: unknown = JSON.parse(stored ?? '[]');
    return Array.isArray(parsed)
      ? parsed.filter((entry): entry is string => typeof entry === 'string').slice(-HISTORY_LIMIT)
      : [];
  } catch {
    return [];
  }
}

/** The commands whose name contains the typed name, those that begin with it first. */
export function matchingCommands(commands: readonly CommandEntry[], typed: string): CommandEntry[] {
  const query = typed.toLowerCase();
  const hits = commands.filter((command) => command.name.toLowerCase().includes(query));
  const starts = hits.filter((command) => command.name.toLowerCase().startsWith(query));
  return [...starts, ...hits.filter((command) => !starts.includes(command))];
}

export type Outgoing =
  | { kind: 'nothing' }
  | { kind: 'command'; name: string; args: string; history: string }
  | { kind: 'shell'; command: string; history: string }
  | { kind: 'prompt'; text: string; history: string };

export interface SendInput {
  text: string;
  chip: string | null;
  shellHandler: boolean;
  commandHandler: boolean;
  commands: readonly CommandEntry[];
  attachments: readonly string[];
  references: number;
}

export function isShellText(text: string, shellHandler: boolean, chip: string | null): boolean {
  return shellHandler && chip === null && text.startsWith('!');
}

/** What the text being typed asks for: a shell line, a command being named, or a reference. */
export function typedIntent(
  text: string,
  caret: number,
  chip: string | null,
  handlers: { onRunShell?: unknown; onRunCommand?: unknown; onSend?: unknown; chat?: boolean },
) {
  const shell = isShellText(text, handlers.onRunShell !== undefined, chip);
  const typedCommand =
    handlers.onRunCommand && chip === null ? /^\/(\S+)$/.exec(text)?.[1] : undefined;
  const reference =
    handlers.onSend && !handlers.chat && !shell && chip === null
      ? referenceQuery(text, caret)
      : null;
  return { shell, typedCommand, reference };
}

/** "/name " with a known name becomes the command chip, keeping what follows as arguments. */
export function commandChipOf(
  value: string,
  commands: readonly CommandEntry[],
): { name: string; rest: string } | null {
  const typed = /^\/(\S+) ([\s\S]*)$/.exec(value);
  if (!typed || !commands.some((c) => c.name === typed[1])) return null;
  return { name: typed[1]!, rest: typed[2]! };
}

/** What sending the composer's content does; the prompt text still lacks quoted references. */
export function outgoing(input: SendInput): Outgoing {
  const { text, chip } = input;
  if (chip !== null) {
    const args = text.trim();
    return { kind: 'command', name: chip, args, history: args ? `/${chip} ${args}` : `/${chip}` };
  }
  if (isShellText(text, input.shellHandler, chip)) {
    const command = text.slice(1).trim();
    return command ? { kind: 'shell', command, history: `!${command}` } : { kind: 'nothing' };
  }
  const trimmed = text.trim();
  const typed = /^\/(\S+)(?:\s+([\s\S]*))?$/.exec(trimmed);
  if (input.commandHandler && typed && input.commands.some((c) => c.name === typed[1]))
    return { kind: 'command', name: typed[1]!, args: (typed[2] ?? '').trim(), history: trimmed };
  if (!trimmed && input.attachments.length === 0 && input.references === 0)
    return { kind: 'nothing' };
  let body = trimmed;
  if (input.attachments.length > 0) {
    const added = `Files added to the workspace: ${input.attachments.join(', ')}`;
    body = body ? `${body}\n\n${added}` : added;
  }
  return { kind: 'prompt', text: body, history: trimmed };
}

/** The quoted conversations first, then the text, separated by blank lines. */
export function withQuotes(quotes: readonly string[], text: string): string {
  if (quotes.length === 0) return text;
  return `${quotes.join('\n\n')}\n\n${text}`;
}

function cut(text: string): string {
  const trimmed = text.trim();
  return trimmed.length > QUOTE_LIMIT ? `${trimmed.slice(0, QUOTE_LIMIT)}…` : trimmed;
}

/** A past conversation as the agent receives it, or null when it has nothing to quote. */
export function quoteConversation(
  title: string,
  firstQuestion: string | null,
  lastConclusion: string | null,
): string | null {
  const parts: string[] = [];
  if (firstQuestion?.trim()) parts.push(`Asked: ${cut(firstQuestion)}`);
  if (lastConclusion?.trim()) parts.push(`Concluded: ${cut(lastConclusion)}`);
  if (parts.length === 0) return null;
  const safeTitle = title.replace(/"/g, "'");
  return `<referenced-conversation title="${safeTitle}">\n${parts.join('\n\n')}\n</referenced-conversation>`;
}

/** The "@" or "#" reference being typed just before the caret, if any. */
export function referenceQuery(
  text: string,
  caret: number,
): { trigger: '@' | '#'; query: string; start: number } | null {
  const match = /(^|\s)([@#])([^\s@#]*)$/.exec(text.slice(0, caret));
  if (!match) return null;
  return {
    trigger: match[2] as '@' | '#',
    query: match[3]!,
    start: match.index + match[1]!.length,
  };
}

/** Quoted lines for handing a selection to the composer. */
export function quoted(text: string): string {
  return text
    .split('\n')
    .map((line) => `> ${line}`)
    .join('\n');
}

/** The extension a pasted file of this MIME type is stored with. */
export function pastedExtension(mime: string): string {
  const subtype = (mime.split('/')[1] ?? '')
    .split(';')[0]!
    .trim()
    .replace(/\+xml$/, '');
  if (subtype === 'jpeg') return 'jpg';
  return subtype || 'png';
}

/** ArrowUp recalls history only with the caret at the very start and nothing selected. */
export function recallsHistory(
  selectionStart: number,
  selectionEnd: number,
  browsing: boolean,
): boolean {
  return browsing || (selectionStart === 0 && selectionEnd === 0);
}

interface QuotedMessage {
  role: string;
  parts: unknown[];
}

function joinedText(message: QuotedMessage | undefined): string | null {
  if (!message) return null;
  const texts = message.parts.flatMap((part) => {
    const record = (part ?? {}) as { type?: unknown; text?: unknown; synthetic?: unknown };
    return record.type === 'text' && record.synthetic !== true && typeof record.text === 'string'
      ? [record.text]
      : [];
  });
  return texts.join('\n').trim() || null;
}

/** A past conversation's messages quoted: its first question and its last conclusion. */
export function quoteMessages(title: string, messages: readonly QuotedMessage[]): string | null {
  const first = messages.find((message) => message.role === 'user' && joinedText(message));
  const last = [...messages]
    .reverse()
    .find((message) => message.role === 'assistant' && joinedText(message));
  return quoteConversation(title, joinedText(first), joinedText(last));
}
