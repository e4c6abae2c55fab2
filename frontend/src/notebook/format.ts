// Jupyter notebooks (nbformat 4) as the editor sees them: cells with code, one text output, the
// failure that ended the run, one image and a count. Saving rewrites only what the editor changed: everything else of a cell as
// it was read (metadata, attachments, ids, every output and image) goes back unchanged.

import { bracketDepth, DATA_DEPTH_LIMIT } from '../core/nestingDepth';
import { isObject } from '../core/jsonShape';

export type KernelLanguage = 'python' | 'r';

type JsonObject = Record<string, unknown>;

/** What a cell looked like when it was read, so that saving can tell what changed. */
interface ReadCell {
  raw: JsonObject;
  language: string;
  code: string;
  output?: string;
  error?: string;
  image?: string;
  count?: number;
}

export interface NotebookCell {
  index: number;
  language: string;
  code: string;
  /** What the cell printed and its value. */
  output?: string;
  /** The failure that ended the run, its traceback as the kernel gave it. */
  error?: string;
  image?: string;
  count?: number;
  /** Set for cells that came from the file. */
  read?: ReadCell;
}

export interface ParsedNotebook {
  language: KernelLanguage;
  cells: NotebookCell[];
  /** The document's own top level, kept for saving. */
  document: JsonObject;
}

export const KERNELSPECS: Record<KernelLanguage, { display_name: string; name: string }> = {
  python: { display_name: 'Python 3', name: 'python3' },
  r: { display_name: 'R', name: 'ir' },
};

export const NO_CELLS = 'not a Jupyter notebook (no cells array)';
export const TOO_DEEP = `not a Jupyter notebook (nests deeper than ${DATA_DEPTH_LIMIT} levels)`;

const joined = (value: unknown): string =>
  Array.isArray(value)
    ? value.filter((part) => typeof part === 'string').join('')
    : typeof value === 'string'
      ? value
      : '';

export const isKernelLanguage = (language: string): language is KernelLanguage =>
  language === 'python' || language === 'r';

function languageOf(document: unknown): KernelLanguage {
  const metadata = isObject(document) && isObject(document.metadata) ? document.metadata : {};
  const spec = isObject(metadata.kernelspec) ? metadata.kernelspec : {};
  const info = isObject(metadata.language_info) ? metadata.language_info : {};
  const named = [spec.language, spec.name, info.name].find((value) => typeof value === 'string');
  const language = typeof named === 'string' ? named.toLowerCase() : '';
  return language === 'r' || language === 'ir' ? 'r' : 'python';
}

export function notebookLanguage(text: string): KernelLanguage {
  try {
    return languageOf(JSON.parse(text));
  } catch {
    return 'python';
  }
}

function outputsOf(outputs: unknown): { output?: string; error?: string; image?: string } {
  const pieces: string[] = [];
  const failures: string[] = [];
  let image: string | undefined;
  for (const output of Array.isArray(outputs) ? outputs : []) {
    if (!isObject(output)) continue;
    let piece = '';
    switch (output.output_type) {
      case 'stream':
        piece = joined(output.text);
        break;
      case 'execute_result':
      case 'display_data': {
        const data = isObject(output.data) ? output.data : {};
        piece = joined(data['text/plain']);
        const png = joined(data['image/png']);
        if (image === undefined && png) image = png.replace(/\s+/g, '');
        break;
      }
      case 'error': {
        const failure = Array.isArray(output.traceback)
          ? output.traceback.filter((line) => typeof line === 'string').join('\n')
          : `${joined(output.ename)}: ${joined(output.evalue)}`;
        if (failure.trimEnd()) failures.push(failure.trimEnd());
        break;
      }
    }
    piece = piece.trimEnd();
    if (piece) pieces.push(piece);
  }
  return {
    ...(pieces.length ? { output: pieces.join('\n') } : {}),
    ...(failures.length ? { error: failures.join('\n') } : {}),
    ...(image !== undefined ? { image } : {}),
  };
}

export function parseNotebook(text: string): ParsedNotebook {
  // Saving writes the whole document back, and writing JSON recurses once per level.
  if (bracketDepth(text) > DATA_DEPTH_LIMIT) throw new Error(TOO_DEEP);
  const document: unknown = JSON.parse(text);
  if (!isObject(document) || !Array.isArray(document.cells)) throw new Error(NO_CELLS);
  const language = languageOf(document);
  const cells = document.cells.map((raw, position): NotebookCell => {
    const cell = isObject(raw) ? raw : {};
    const kind = typeof cell.cell_type === 'string' ? cell.cell_type : 'raw';
    const read: ReadCell = {
      raw: cell,
      language: kind === 'code' ? language : kind,
      code: joined(cell.source),
      ...(kind === 'code' ? outputsOf(cell.outputs) : {}),
      ...(typeof cell.execution_count === 'number' ? { count: cell.execution_count } : {}),
    };
    return {
      index: position + 1,
      language: read.language,
      code: read.code,
      ...(read.output !== undefined ? { output: read.output } : {}),
      ...(read.error !== undefined ? { error: read.error } : {}),
      ...(read.image !== undefined ? { image: read.image } : {}),
      ...(read.count !== undefined ? { count: read.count } : {}),
      read,
    };
  });
  return { language, cells, document };
}

/** The notebook's language: that of its first kernel cell. */
function languageOfCells(cells: NotebookCell[]): KernelLanguage {
  const first = cells.find((cell) => isKernelLanguage(cell.language));
  return first && isKernelLanguage(first.language) ? first.language : 'python';
}

function outputsFor(cell: NotebookCell): JsonObject[] {
  const outputs: JsonObject[] = [];
  if (cell.output) {
    const text = cell.output.endsWith('\n') ? cell.output : `${cell.output}\n`;
    outputs.push({ output_type: 'stream', name: 'stdout', text });
  }
  if (cell.image)
    outputs.push({ output_type: 'display_data', data: { 'image/png': cell.image }, metadata: {} });
  if (cell.error) outputs.push(errorOutput(cell.error));
  return outputs;
}

/**
 * A failure as Jupyter's tools read one: its name and value from the traceback's last line
 * ("ZeroDivisionError: division by zero", R's "Error: object 'x' not found").
 */
function errorOutput(traceback: string): JsonObject {
  const lines = traceback.trimEnd().split('\n');
  const last = lines.at(-1) ?? '';
  const named = /^([A-Za-z_][\w.]*): ?(.*)$/.exec(last);
  return {
    output_type: 'error',
    ename: named ? named[1] : 'Error',
    evalue: named ? named[2] : last,
    traceback: lines,
  };
}

const ID_PATTERN = /^[a-zA-Z0-9-_]{1,64}$/;

function newId(taken: Set<string>): string {
  for (;;) {
    const bytes = new Uint8Array(4);
    crypto.getRandomValues(bytes);
    const id = [...bytes].map((byte) => byte.toString(16).padStart(2, '0')).join('');
    if (!taken.has(id)) return id;
  }
}

function cellFor(cell: NotebookCell): JsonObject {
  const kernel = isKernelLanguage(cell.language);
  const read = cell.read;
  const base: JsonObject = read ? { ...read.raw } : {};
  const kindChanged = !read || read.language !== cell.language;
  if (kindChanged) {
    base.cell_type = kernel ? 'code' : cell.language;
    if (!read) base.metadata = {};
  }
  if (!read || read.code !== cell.code) base.source = cell.code;
  if (kernel) {
    const ran =
      kindChanged ||
      read.output !== cell.output ||
      read.error !== cell.error ||
      read.image !== cell.image ||
      read.count !== cell.count;
    if (ran) {
      base.outputs = outputsFor(cell);
      base.execution_count = cell.count ?? null;
    }
  } else {
    delete base.outputs;
    delete base.execution_count;
  }
  if (!isObject(base.metadata)) base.metadata = {};
  return base;
}

/**
 * The notebook as text, indented by one blank. With the document it was read from, its top level
 * and every unedited part of its cells are kept.
 */
export function serializeNotebook(cells: NotebookCell[], document: JsonObject = {}): string {
  const language = languageOfCells(cells);
  const written = cells.map(cellFor);
  // nbformat 4.5 wants a unique id on every cell.
  const taken = new Set<string>();
  for (const cell of written) {
    if (typeof cell.id === 'string' && ID_PATTERN.test(cell.id) && !taken.has(cell.id))
      taken.add(cell.id);
    else cell.id = newId(taken);
    taken.add(cell.id as string);
  }
  const metadata: JsonObject = isObject(document.metadata) ? { ...document.metadata } : {};
  if (!isObject(metadata.kernelspec) || languageOf({ metadata }) !== language)
    metadata.kernelspec = { ...KERNELSPECS[language], language };
  if (!isObject(metadata.language_info) || languageOf({ metadata }) !== language)
    metadata.language_info = { name: language };
  const minor = typeof document.nbformat_minor === 'number' ? document.nbformat_minor : 0;
  const out: JsonObject = { ...document, cells: written, metadata, nbformat: 4 };
  out.nbformat_minor = Math.max(minor, 5);
  return JSON.stringify(out, null, 1) + '\n';
}

export function newNotebookText(language: KernelLanguage): string {
  return serializeNotebook([{ index: 1, language, code: '' }]);
}

export interface KernelReply {
  ok: boolean;
  stdout: string;
  result: string | null;
  error: string | null;
}

/** A run's cell outputs: everything printed before a failure stays, the failure after it. */
export function kernelReplyOutputs(reply: KernelReply): { output?: string; error?: string } {
  const output = [reply.stdout.trimEnd(), reply.result ?? ''].filter((part) => part !== '');
  const error = !reply.ok && reply.error ? reply.error.trimEnd() : '';
  return {
    ...(output.length ? { output: output.join('\n') } : {}),
    ...(error ? { error } : {}),
  };
}
