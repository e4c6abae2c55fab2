// What the agent's tool calls leave behind: the files a call wrote and the programs it ran, read
// from the call's normalised event. Pure functions; the recorder decides when to record them.
import type { AgentEvent } from './agentConnection';
import { asObject, asText } from '../core/jsonShape';

export type ToolEvent = Extract<AgentEvent, { type: 'tool.updated' }>;

export interface ProvenanceEntry {
  path: string;
  tool: string;
  /** The whole file as the tool wrote it; the recorder prefers the file as read after the call. */
  content?: string;
  diff?: string;
  log: string;
}

export interface RunCandidate {
  command: string;
  log?: string;
  startedAt?: number;
  endedAt?: number;
  status: 'ok' | 'failed';
  surface: 'local';
}

export interface PatchSection {
  path: string;
  op: 'add' | 'update' | 'delete';
  body: string;
}

export interface ToolArtifact {
  path: string;
  tool: string;
  content?: string;
  fileName: string;
}

export type RunSurface = 'hpc' | 'modal' | 'jupyter' | 'local';

/** One piece of a command line; `remote` when it runs on another machine through ssh. */
export interface CommandPiece {
  text: string;
  remote: boolean;
}

const FILE_TOOLS = new Set(['write', 'edit', 'create', 'str_replace_editor', 'apply_patch']);
const NOTEBOOK_WRITES = /insert|overwrite|delete|execute|write|edit|append|run/;
const PATCH_HEADER = /^\*\*\* (Add|Update|Delete) File: (.+)$/;
const PATCH_MOVE = /^\*\*\* Move to: (.+)$/;

function firstText(input: unknown, keys: string[]): string | undefined {
  const fields = asObject(input) ?? {};
  for (const key of keys) {
    const value = asText(fields[key]);
    if (value !== undefined && value.trim() !== '') return value.trim();
  }
  return undefined;
}

function lastComponent(path: string): string {
  return path.split(/[/\\]/).pop() ?? '';
}

function wholeFileText(tool: string, input: unknown): string | undefined {
  if (tool === 'write' || tool === 'create') return firstText(input, ['content', 'text']);
  if (tool === 'str_replace_editor' && asText(asObject(input)?.command) === 'create')
    return firstText(input, ['file_text', 'content']);
  return undefined;
}

/** The file a single-file tool call produced, if it produced one. */
export function artifactOfToolCall(event: ToolEvent): ToolArtifact | undefined {
  if (event.status !== 'success') return undefined;
  const tool = event.tool.toLowerCase();
  if (tool.includes('jupyter')) {
    const path = firstText(event.input, ['notebook_path', 'path', 'document_id']);
    if (path === undefined || !path.endsWith('.ipynb')) return undefined;
    return { path, tool: event.tool, fileName: lastComponent(path) };
  }
  if (!FILE_TOOLS.has(tool)) return undefined;
  const path = firstText(event.input, ['filePath', 'path', 'file', 'filename', 'file_path']);
  if (path === undefined) return undefined;
  // Only a tool that writes the whole file carries its text; an edit's new text is a fragment.
  const content = wholeFileText(tool, event.input);
  return {
    path,
    tool: event.tool,
    fileName: lastComponent(path),
    ...(content !== undefined ? { content } : {}),
  };
}

export function parsePatch(text: string): PatchSection[] {
  const sections: PatchSection[] = [];
  let current: { path: string; op: PatchSection['op']; lines: string[] } | undefined;
  const close = () => {
    if (current)
      sections.push({ path: current.path, op: current.op, body: current.lines.join('\n') });
    current = undefined;
  };
  for (const line of text.split('\n')) {
    const header = PATCH_HEADER.exec(line);
    if (header) {
      close();
      const op = header[1]!.toLowerCase() as PatchSection['op'];
      current = { path: header[2]!.trimEnd(), op, lines: [] };
      continue;
    }
    if (line.startsWith('*** End Patch')) break;
    if (!current) continue;
    const move = PATCH_MOVE.exec(line);
    if (move) current.path = move[1]!.trimEnd();
    else current.lines.push(line);
  }
  close();
  return sections;
}

function patchEntries(event: ToolEvent): ProvenanceEntry[] {
  const patch = asText(asObject(event.input)?.patchText);
  if (patch === undefined) return [];
  return parsePatch(patch)
    .filter((section) => section.op !== 'delete')
    .map((section) => {
      const log = `${event.tool} → ${lastComponent(section.path) || section.path}`;
      if (section.op === 'update')
        return { path: section.path, tool: event.tool, diff: section.body, log };
      const content = section.body
        .split('\n')
        .map((line) => (line.startsWith('+') ? line.slice(1) : line))
        .join('\n');
      return { path: section.path, tool: event.tool, content, log };
    });
}

export function provenanceFromToolCall(event: ToolEvent): ProvenanceEntry[] {
  if (event.status !== 'success') return [];
  if (event.tool.toLowerCase() === 'apply_patch') return patchEntries(event);
  const artifact = artifactOfToolCall(event);
  if (!artifact) return [];
  const tool = event.tool.toLowerCase();
  if (tool.includes('jupyter') && !NOTEBOOK_WRITES.test(tool)) return [];
  const title = event.title?.trim() ?? '';
  const log =
    title !== '' && !title.endsWith(artifact.fileName) ? title : `${event.tool} → ${artifact.path}`;
  const entry: ProvenanceEntry = { path: artifact.path, tool: artifact.tool, log };
  if (artifact.content !== undefined) entry.content = artifact.content;
  else if (event.diff !== undefined) entry.diff = event.diff;
  return [entry];
}

const QUOTED_OR_WORD = String.raw`(?:"[^"]*"|'[^']*'|[^\s&;]+)`;
const PREFIXES = [
  new RegExp(String.raw`^cd\s+${QUOTED_OR_WORD}\s*(?:&&|;)`),
  /^\w+=(?:"[^"]*"|'[^']*'|\S*)\s+/,
  /^&(?!&)\s+/,
  /^(?:nohup|time)\s+/,
  /^timeout\s+\S+\s+/,
  /^stdbuf(?:\s+-\S*)+\s+/,
];
const SSH = /^ssh\s+\S+\s+([\s\S]+)$/;

function stripPrefixes(piece: string): string {
  let text = piece.trim();
  for (;;) {
    const prefix = PREFIXES.find((pattern) => pattern.test(text));
    if (!prefix) return text;
    text = text.replace(prefix, '').trim();
  }
}

export function commandPieces(command: string): CommandPiece[] {
  return command.split(/&&|;|\||\n/).flatMap((raw): CommandPiece[] => {
    const text = stripPrefixes(raw);
    const ssh = SSH.exec(text);
    if (!ssh) return text === '' ? [] : [{ text, remote: false }];
    const remote = ssh[1]!.trim().replace(/^["']/, '').replace(/["']$/, '');
    return remote === '' ? [] : [{ text: remote, remote: true }];
  });
}

function beginsWithWord(text: string, words: string[]): boolean {
  return words.some((word) => new RegExp(`^${word}(?:\\s|$)`).test(text));
}

export function runSurface(command: string): RunSurface {
  const pieces = commandPieces(command).map((piece) => piece.text);
  if (pieces.some((piece) => beginsWithWord(piece, ['sbatch', 'srun', 'salloc', 'sacct'])))
    return 'hpc';
  if (pieces.some((piece) => /^modal\s+(?:run|deploy|serve)\b/.test(piece))) return 'modal';
  if (
    pieces.some(
      (piece) => beginsWithWord(piece, ['papermill']) || /^jupyter\s.*\bnbconvert\b/s.test(piece),
    )
  )
    return 'jupyter';
  return 'local';
}

const RUN_PROGRAMS = new Set([
  'Rscript',
  'julia',
  'matlab',
  'octave',
  'make',
  'snakemake',
  'nextflow',
  'torchrun',
  'mpirun',
  'accelerate',
  'dvc',
  'luigi',
]);

function programName(word: string): string {
  return lastComponent(word).replace(/\.(?:exe|cmd|bat)$/i, '');
}

function firstWord(piece: string): string {
  const quoted = /^"([^"]*)"|^'([^']*)'/.exec(piece);
  if (quoted) return quoted[1] ?? quoted[2] ?? '';
  return /^\S*/.exec(piece)![0];
}

function isRunLikePiece(piece: string): boolean {
  const program = programName(firstWord(piece));
  if (/^python[\d.]*$/.test(program) || RUN_PROGRAMS.has(program) || program.endsWith('.sh'))
    return true;
  if (program === 'bash' || program === 'sh') {
    const script = piece.trim().split(/\s+/)[1];
    return script !== undefined && lastComponent(script).endsWith('.sh');
  }
  return false;
}

/** Whether a command runs a program on this computer worth a run record. */
export function isRunLikeCommand(command: string): boolean {
  // A program started through ssh runs on another machine: it is not a run of this one.
  const local = commandPieces(command).filter((piece) => !piece.remote);
  return local.some((piece) => isRunLikePiece(piece.text)) || runSurface(command) !== 'local';
}

export function runFromToolCall(event: ToolEvent): RunCandidate | undefined {
  if (event.tool.toLowerCase() !== 'bash') return undefined;
  if (event.status !== 'success' && event.status !== 'failed') return undefined;
  const command = asText(asObject(event.input)?.command)?.trim();
  if (!command) return undefined;
  if (runSurface(command) !== 'local' || !isRunLikeCommand(command)) return undefined;
  return {
    command,
    ...(event.output !== undefined ? { log: event.output } : {}),
    ...(event.startedAt !== undefined ? { startedAt: event.startedAt } : {}),
    ...(event.endedAt !== undefined ? { endedAt: event.endedAt } : {}),
    status: event.status === 'success' ? 'ok' : 'failed',
    surface: 'local',
  };
}
