// Reading a qualitative coding file: source texts, a codebook and the coded spans over the texts.
import { cssColour } from '../../core/cssColour';
import { isObject } from '../../core/jsonShape';

export interface CodingSource {
  id: string;
  title?: string;
  text: string;
}

export interface CodebookEntry {
  name: string;
  color?: string;
  description?: string;
}

export interface Annotation {
  source: string;
  code: string;
  start: unknown;
  end: unknown;
}

export interface CodingDoc {
  sources: CodingSource[];
  codes: CodebookEntry[];
  annotations: Annotation[];
  warnings: string[];
  countByCode: Map<string, number>;
  quoteOf: (annotation: Annotation) => string;
}

export interface Segment {
  text: string;
  start: number;
  end: number;
  codes: string[];
}

const listOf = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);
const textOf = (value: unknown): string =>
  typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '';
const optionalText = (value: unknown) => (typeof value === 'string' ? value : undefined);

function parseJson(text: string): unknown {
  try {
    return JSON.parse(text) as unknown;
  } catch (error) {
    throw new Error(`not valid JSON: ${error instanceof Error ? error.message : String(error)}`);
  }
}

function validSpan(
  annotation: Annotation,
  length: number,
): annotation is Annotation & {
  start: number;
  end: number;
} {
  const { start, end } = annotation;
  return (
    typeof start === 'number' &&
    typeof end === 'number' &&
    start >= 0 &&
    end <= length &&
    start < end
  );
}

export function readCoding(text: string): CodingDoc {
  const json = parseJson(text);
  if (!isObject(json)) throw new Error('expected a JSON object');
  const sources: CodingSource[] = listOf(json.sources)
    .filter(isObject)
    .map((source) => {
      const title = optionalText(source.title);
      return {
        id: textOf(source.id),
        ...(title !== undefined ? { title } : {}),
        text: textOf(source.text),
      };
    });
  if (sources.length === 0) throw new Error('no sources — a .qcode file needs a `sources` array');
  const codes: CodebookEntry[] = listOf(json.codes)
    .filter(isObject)
    .map((code) => {
      const color = cssColour(optionalText(code.color));
      const description = optionalText(code.description);
      return {
        name: textOf(code.name),
        ...(color !== undefined ? { color } : {}),
        ...(description !== undefined ? { description } : {}),
      };
    });
  const annotations: Annotation[] = listOf(json.annotations)
    .filter(isObject)
    .map((annotation) => ({
      source: textOf(annotation.source),
      code: textOf(annotation.code),
      start: annotation.start,
      end: annotation.end,
    }));
  const sourceById = new Map(sources.map((source) => [source.id, source]));
  const known = new Set(codes.map((code) => code.name));
  const warnings: string[] = [];
  const countByCode = new Map<string, number>();
  for (const annotation of annotations) {
    const source = sourceById.get(annotation.source);
    if (!source) {
      warnings.push(`annotation references unknown source "${annotation.source}"`);
      continue;
    }
    if (!known.has(annotation.code))
      warnings.push(`annotation uses code "${annotation.code}" not in the codebook`);
    if (!validSpan(annotation, source.text.length)) {
      warnings.push(
        `annotation on "${annotation.source}" has an out-of-range span [${String(annotation.start)}, ${String(annotation.end)}) (source length ${source.text.length})`,
      );
      continue;
    }
    countByCode.set(annotation.code, (countByCode.get(annotation.code) ?? 0) + 1);
  }
  const quoteOf = (annotation: Annotation) => {
    const source = sourceById.get(annotation.source);
    return source && validSpan(annotation, source.text.length)
      ? source.text.slice(annotation.start, annotation.end)
      : '';
  };
  return { sources, codes, annotations, warnings, countByCode, quoteOf };
}

type Span = Annotation & { start: number; end: number };

/** Smallest-first heap of span positions, for "the first active span of a code". */
class PositionHeap {
  private readonly items: number[] = [];
  get size() {
    return this.items.length;
  }
  peek(): number | undefined {
    return this.items[0];
  }
  push(value: number) {
    const items = this.items;
    items.push(value);
    for (let at = items.length - 1; at > 0;) {
      const parent = (at - 1) >> 1;
      if (items[parent]! <= value) break;
      items[at] = items[parent]!;
      items[parent] = value;
      at = parent;
    }
  }
  pop() {
    const items = this.items;
    const last = items.pop()!;
    if (items.length === 0) return;
    items[0] = last;
    for (let at = 0; ;) {
      const left = 2 * at + 1;
      if (left >= items.length) break;
      const child = left + 1 < items.length && items[left + 1]! < items[left]! ? left + 1 : left;
      if (items[child]! >= items[at]!) break;
      [items[at], items[child]] = [items[child]!, items[at]!];
      at = child;
    }
  }
}

/**
 * One sweep over the sorted span ends: a piece's codes are those of the spans open over it, in
 * the order of each code's first open span. Work grows with n·log n plus what is listed, where
 * testing every span against every piece grew with the square of the spans.
 */
function sweepSegments(text: string, spans: Span[]): Segment[] {
  const opening = new Map<number, number[]>();
  const closing = new Map<number, number[]>();
  const add = (map: Map<number, number[]>, at: number, index: number) => {
    const list = map.get(at);
    if (list) list.push(index);
    else map.set(at, [index]);
  };
  spans.forEach((span, index) => {
    add(opening, span.start, index);
    add(closing, span.end, index);
  });
  const cuts = [...new Set([0, text.length, ...opening.keys(), ...closing.keys()])].sort(
    (a, b) => a - b,
  );
  const open = new Array<boolean>(spans.length).fill(false);
  const heaps = new Map<string, PositionHeap>();
  const segments: Segment[] = [];
  for (let i = 0; i + 1 < cuts.length; i += 1) {
    const start = cuts[i]!;
    for (const index of closing.get(start) ?? []) open[index] = false;
    for (const index of opening.get(start) ?? []) {
      open[index] = true;
      const code = spans[index]!.code;
      let heap = heaps.get(code);
      if (!heap) heaps.set(code, (heap = new PositionHeap()));
      heap.push(index);
    }
    const firsts: [number, string][] = [];
    for (const [code, heap] of heaps) {
      while (heap.size > 0 && !open[heap.peek()!]) heap.pop();
      if (heap.size === 0) heaps.delete(code);
      else firsts.push([heap.peek()!, code]);
    }
    firsts.sort((a, b) => a[0] - b[0]);
    const end = cuts[i + 1]!;
    segments.push({
      text: text.slice(start, end),
      start,
      end,
      codes: firsts.map(([, code]) => code),
    });
  }
  return segments;
}

/** Every source's segments, computed in one pass over the annotations. */
export function segmentsBySource(doc: CodingDoc): Map<string, Segment[]> {
  const spansOf = new Map<string, Span[]>();
  const textOfSource = new Map<string, string>();
  for (const source of doc.sources)
    if (!textOfSource.has(source.id)) textOfSource.set(source.id, source.text);
  for (const annotation of doc.annotations) {
    const text = textOfSource.get(annotation.source);
    if (text === undefined || !validSpan(annotation, text.length)) continue;
    const list = spansOf.get(annotation.source);
    if (list) list.push(annotation);
    else spansOf.set(annotation.source, [annotation]);
  }
  const segments = new Map<string, Segment[]>();
  for (const [id, text] of textOfSource)
    segments.set(id, sweepSegments(text, spansOf.get(id) ?? []));
  return segments;
}

// No view draws a source's coded text yet; the cut stays beside the reader it belongs to.
/** The source's text cut at every span boundary, each piece with the codes covering it. */
export function codedSegments(doc: CodingDoc, sourceId: string): Segment[] {
  const source = doc.sources.find((candidate) => candidate.id === sourceId);
  if (!source) return [];
  const spans = doc.annotations.filter(
    (annotation): annotation is Span =>
      annotation.source === sourceId && validSpan(annotation, source.text.length),
  );
  return sweepSegments(source.text, spans);
}

/** A code's colour: its own, or a series colour by its place in the codebook. */
export function codeColour(doc: CodingDoc, name: string): string {
  const index = doc.codes.findIndex((code) => code.name === name);
  const own = index >= 0 ? doc.codes[index]!.color : undefined;
  return own ?? `var(--series-${(Math.max(0, index) % 8) + 1})`;
}
