// Reading a qualitative coding file: source texts, a codebook and the coded spans over the texts.
import { cssColour } from '../../core/cssColour';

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

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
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

/** The source's text cut at every span boundary, each piece with the codes covering it. */
export function codedSegments(doc: CodingDoc, sourceId: string): Segment[] {
  const source = doc.sources.find((candidate) => candidate.id === sourceId);
  if (!source) return [];
  const length = source.text.length;
  const spans = doc.annotations.filter(
    (annotation): annotation is Annotation & { start: number; end: number } =>
      annotation.source === sourceId && validSpan(annotation, length),
  );
  const cuts = [...new Set([0, length, ...spans.flatMap((span) => [span.start, span.end])])].sort(
    (a, b) => a - b,
  );
  const segments: Segment[] = [];
  for (let i = 0; i + 1 < cuts.length; i += 1) {
    const start = cuts[i]!;
    const end = cuts[i + 1]!;
    const codes = [
      ...new Set(
        spans.filter((span) => span.start <= start && span.end >= end).map((span) => span.code),
      ),
    ];
    segments.push({ text: source.text.slice(start, end), start, end, codes });
  }
  return segments;
}

/** A code's colour: its own, or a series colour by its place in the codebook. */
export function codeColour(doc: CodingDoc, name: string): string {
  const index = doc.codes.findIndex((code) => code.name === name);
  const own = index >= 0 ? doc.codes[index]!.color : undefined;
  return own ?? `var(--series-${(Math.max(0, index) % 8) + 1})`;
}
