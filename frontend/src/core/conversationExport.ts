// Every conversation written out as a Markdown file, with an index of what was written.
import type { MessageRecord, SessionSummary } from './agentRecords';
import { asObject, asText } from './jsonShape';

export const EXPORT_LIMIT = 5000;
export const EXPORT_PAGE = 100;
export const TOOL_OUTPUT_LIMIT = 2000;

// Prompts the application sends on the user's behalf to keep a goal going: not the user's words.
const CONTINUATIONS = [
  'Continue working toward the active goal.',
  'Continue: do now what you just said you would do.',
];
const CONTINUATION_STARTS = [
  'Continue working toward the active session goal.',
  'The active session goal has reached a safety limit.',
];

const isContinuation = (text: string) =>
  CONTINUATIONS.includes(text) || CONTINUATION_STARTS.some((start) => text.startsWith(start));

const isoTime = (ms: number | undefined) =>
  ms === undefined ? undefined : new Date(ms).toISOString();
/** A code fence longer than any run of backticks in the text, so the text cannot close it. */
export function fenceFor(text: string): string {
  let longest = 0;
  for (const run of text.match(/`+/g) ?? []) longest = Math.max(longest, run.length);
  return '`'.repeat(Math.max(3, longest + 1));
}

function textsOf(parts: unknown[]): string[] {
  const texts: string[] = [];
  for (const raw of parts) {
    const part = asObject(raw);
    if (part?.type !== 'text' || part.synthetic === true) continue;
    const text = asText(part.text)?.trim();
    if (text) texts.push(text);
  }
  return texts;
}

function toolLines(raw: unknown): string[] {
  const part = asObject(raw)!;
  const state = asObject(part.state);
  const title = asText(state?.title);
  const lines = [
    `<details><summary>${asText(part.tool) || 'tool'}${title ? ` — ${title}` : ''}</summary>`,
    '',
  ];
  const command = asText(asObject(state?.input)?.command)?.trim();
  if (command) {
    const fence = fenceFor(command);
    lines.push(fence + 'sh', command, fence, '');
  }
  const output = asText(state?.output) ?? '';
  if (output.trim() !== '') {
    const kept = output.trimEnd();
    const shown =
      kept.length > TOOL_OUTPUT_LIMIT ? `${kept.slice(0, TOOL_OUTPUT_LIMIT)}\n… (truncated)` : kept;
    const fence = fenceFor(shown);
    lines.push(fence, shown, fence, '');
  }
  lines.push('</details>', '');
  return lines;
}

export function conversationMarkdown(session: SessionSummary, messages: MessageRecord[]): string {
  const lines = ['---', `title: ${JSON.stringify(session.title)}`, `id: ${session.id}`];
  if (session.directory) lines.push(`workspace: ${JSON.stringify(session.directory)}`);
  for (const [name, time] of [
    ['created', session.created],
    ['updated', session.updated],
    ['archived', session.archived],
  ] as const)
    if (time !== undefined) lines.push(`${name}: ${isoTime(time)}`);
  lines.push('---', '', `# ${session.title}`, '');

  for (const message of messages) {
    const texts = textsOf(message.parts);
    if (message.role === 'user') {
      if (texts.length === 0 || texts.every(isContinuation)) continue;
      lines.push('## You', '', texts.join('\n\n'), '');
      continue;
    }
    const tools = message.parts.filter((part) => asObject(part)?.type === 'tool');
    if (texts.length === 0 && tools.length === 0) continue;
    lines.push('## Assistant', '');
    for (const text of texts) lines.push(text, '');
    for (const tool of tools) lines.push(...toolLines(tool));
    if (message.error) lines.push(`> **Turn failed:** ${message.error}`, '');
  }
  return (
    lines
      .join('\n')
      .replace(/\n{3,}/g, '\n\n')
      .trimEnd() + '\n'
  );
}

export interface ExportedEntry {
  title: string;
  updated: number | undefined;
  file: string;
}

export function indexMarkdown(entries: ExportedEntry[], exportedAt: number): string {
  const count = entries.length;
  const lines = [
    '# Exported conversations',
    '',
    `${count} conversation${count === 1 ? '' : 's'}, exported ${isoTime(exportedAt)}.`,
    '',
    '| Updated | Conversation | File |',
    '| --- | --- | --- |',
  ];
  for (const entry of entries) {
    const date = isoTime(entry.updated)?.slice(0, 10) ?? '';
    const title = entry.title.replaceAll('|', '\\|');
    lines.push(`| ${date} | ${title} | [${entry.file}](${encodeURIComponent(entry.file)}) |`);
  }
  return lines.join('\n') + '\n';
}

export interface ExportDeps {
  page: (
    cursor: number | null,
  ) => Promise<{ sessions: SessionSummary[]; nextCursor: number | null }>;
  messages: (sessionId: string) => Promise<MessageRecord[]>;
  write: (name: string, contents: string) => Promise<string>;
  progress: (written: number) => void;
  now: () => number;
}

const fileName = (path: string) => path.split(/[\\/]/).pop() ?? path;

/** Writes the conversations page by page, one after another; failures only count. */
export async function exportConversations(
  deps: ExportDeps,
): Promise<{ written: number; failed: number }> {
  const entries: ExportedEntry[] = [];
  let failed = 0;
  let cursor: number | null = null;
  deps.progress(0);
  pages: for (;;) {
    const page = await deps.page(cursor);
    for (const session of page.sessions) {
      if (session.parentId) continue;
      if (entries.length + failed >= EXPORT_LIMIT) break pages;
      try {
        const markdown = conversationMarkdown(session, await deps.messages(session.id));
        const path = await deps.write(session.title, markdown);
        entries.push({ title: session.title, updated: session.updated, file: fileName(path) });
        deps.progress(entries.length);
      } catch {
        failed++;
      }
    }
    if (page.nextCursor === null || entries.length + failed >= EXPORT_LIMIT) break;
    cursor = page.nextCursor;
  }
  if (entries.length > 0) await deps.write('index', indexMarkdown(entries, deps.now()));
  return { written: entries.length, failed };
}
