// Reading BED, bedGraph, GFF, GTF and VCF annotation files into features by contig, packing them
// into rows, and keeping a track's view inside its bounds.
import { extensionOf } from '../../core/fileKinds';

export type AnnotationFormat = 'bed' | 'bedgraph' | 'gff' | 'gtf' | 'vcf';

export interface GenomeFeature {
  chrom: string;
  start: number;
  end: number;
  name?: string;
  type?: string;
  score?: number;
  strand?: '+' | '-';
}

export interface Contig {
  name: string;
  min: number;
  max: number;
  count: number;
}

export interface AnnotationSet {
  format: AnnotationFormat;
  features: GenomeFeature[];
  contigs: Contig[];
  truncated: boolean;
}

export const FEATURE_LIMIT = 50_000;
export const MIN_SPAN = 20;

const FORMATS: Record<string, AnnotationFormat> = {
  bed: 'bed',
  bedgraph: 'bedgraph',
  bdg: 'bedgraph',
  gff: 'gff',
  gff3: 'gff',
  gtf: 'gtf',
  vcf: 'vcf',
};

export function annotationFormat(filename: string): AnnotationFormat | null {
  return FORMATS[extensionOf(filename)] ?? null;
}

function fieldNumber(field: string | undefined): number | undefined {
  if (field === undefined || field === '' || field === '.') return undefined;
  const value = Number(field);
  return Number.isFinite(value) ? value : undefined;
}

const strandOf = (field: string | undefined) =>
  field === '+' || field === '-' ? field : undefined;

/** A percent-decoded attribute value; a malformed escape keeps the value as written. */
function decoded(value: string): string {
  try {
    return decodeURIComponent(value);
  } catch {
    return value;
  }
}

function gffName(attributes: string): string | undefined {
  const values = new Map<string, string>();
  for (const part of attributes.split(';')) {
    const equals = part.indexOf('=');
    if (equals < 1) continue;
    const key = part.slice(0, equals).trim().toLowerCase();
    if (!values.has(key)) values.set(key, decoded(part.slice(equals + 1).trim()));
  }
  for (const key of ['name', 'gene_name', 'gene', 'id']) {
    const value = values.get(key);
    if (value) return value;
  }
  return undefined;
}

function gtfName(attributes: string): string | undefined {
  const values = new Map<string, string>();
  for (const match of attributes.matchAll(/(\w+)\s+"([^"]*)"/g)) {
    const key = match[1]!.toLowerCase();
    if (!values.has(key)) values.set(key, match[2]!);
  }
  for (const key of ['gene_name', 'gene_id', 'transcript_id']) {
    const value = values.get(key);
    if (value) return value;
  }
  return undefined;
}

function withOptional(feature: GenomeFeature, extra: Partial<GenomeFeature>): GenomeFeature {
  for (const [key, value] of Object.entries(extra))
    if (value !== undefined) (feature as unknown as Record<string, unknown>)[key] = value;
  return feature;
}

export function parseLine(line: string, format: AnnotationFormat): GenomeFeature | null {
  const columns = format === 'bed' || format === 'bedgraph' ? line.split(/\s+/) : line.split('\t');
  if (format === 'bed' || format === 'bedgraph') {
    const start = fieldNumber(columns[1]);
    const end = fieldNumber(columns[2]);
    if (columns.length < (format === 'bed' ? 3 : 4) || start === undefined || end === undefined)
      return null;
    const feature: GenomeFeature = { chrom: columns[0]!, start: start + 1, end };
    if (format === 'bedgraph') return withOptional(feature, { score: fieldNumber(columns[3]) });
    return withOptional(feature, {
      name: columns[3] !== undefined && columns[3] !== '.' ? columns[3] : undefined,
      score: fieldNumber(columns[4]),
      strand: strandOf(columns[5]),
    });
  }
  if (format === 'gff' || format === 'gtf') {
    const start = fieldNumber(columns[3]);
    const end = fieldNumber(columns[4]);
    if (columns.length < 5 || start === undefined || end === undefined) return null;
    const type = columns[2];
    const attributes = columns[8] ?? '';
    return withOptional(
      { chrom: columns[0]!, start, end },
      {
        type: type && type !== '.' ? type : undefined,
        score: fieldNumber(columns[5]),
        strand: strandOf(columns[6]),
        name: format === 'gff' ? gffName(attributes) : gtfName(attributes),
      },
    );
  }
  const position = fieldNumber(columns[1]);
  if (columns.length < 5 || position === undefined) return null;
  const [, , id = '', ref = '', alt = ''] = columns;
  const name = id !== '' && id !== '.' ? id : ref && alt ? `${ref}→${alt}` : undefined;
  return withOptional(
    { chrom: columns[0]!, start: position, end: position + Math.max(0, ref.length - 1) },
    { name, score: fieldNumber(columns[5]), type: 'variant' },
  );
}

export function readAnnotations(text: string, format: AnnotationFormat): AnnotationSet {
  const features: GenomeFeature[] = [];
  let truncated = false;
  for (const raw of text.split(/\r?\n/)) {
    const line = raw.trimEnd();
    if (
      line === '' ||
      line.startsWith('#') ||
      line.startsWith('track') ||
      line.startsWith('browser')
    )
      continue;
    if (features.length >= FEATURE_LIMIT) {
      truncated = true;
      break;
    }
    const feature = parseLine(line, format);
    if (feature && feature.end >= feature.start) features.push(feature);
  }
  const byName = new Map<string, Contig>();
  for (const feature of features) {
    const contig = byName.get(feature.chrom);
    if (!contig)
      byName.set(feature.chrom, {
        name: feature.chrom,
        min: feature.start,
        max: feature.end,
        count: 1,
      });
    else {
      contig.min = Math.min(contig.min, feature.start);
      contig.max = Math.max(contig.max, feature.end);
      contig.count += 1;
    }
  }
  // A stable sort keeps contigs of equal counts in the order they first appeared.
  const contigs = [...byName.values()].sort((a, b) => b.count - a.count);
  return { format, features, contigs, truncated };
}

/** The row of each feature: the first row whose last feature ends before it starts. */
export function packRows(features: GenomeFeature[]): number[] {
  const order = features
    .map((_, index) => index)
    .sort((a, b) => features[a]!.start - features[b]!.start);
  const rowEnds: number[] = [];
  const rows = new Array<number>(features.length);
  for (const index of order) {
    const feature = features[index]!;
    let row = rowEnds.findIndex((end) => end < feature.start);
    if (row < 0) row = rowEnds.push(feature.end) - 1;
    else rowEnds[row] = feature.end;
    rows[index] = row;
  }
  return rows;
}

/** One contig's features and the row of each. */
export interface Track {
  features: GenomeFeature[];
  rows: Int32Array<ArrayBuffer>;
}

/** What the viewer shows of a file: its contigs, each one's track, whether it was cut short. */
export interface Tracks {
  contigs: Contig[];
  tracks: Map<string, Track>;
  truncated: boolean;
}

/** Each contig's track, packed once for the file rather than each time the page shows one. */
export function tracksOf({ contigs, features, truncated }: AnnotationSet): Tracks {
  const byContig = new Map<string, GenomeFeature[]>(contigs.map(({ name }) => [name, []]));
  for (const feature of features) byContig.get(feature.chrom)?.push(feature);
  const tracks = new Map<string, Track>();
  for (const [name, shown] of byContig)
    tracks.set(name, { features: shown, rows: Int32Array.from(packRows(shown)) });
  return { contigs, tracks, truncated };
}

/**
 * The features that get a shape at this zoom and width: those in view on one of the first
 * `maxRows` rows, in order of start, less each one that would add under a pixel to what its row
 * has already painted. A whole chromosome holds far more features than the track has pixels.
 */
export function drawnFeatures(
  features: GenomeFeature[],
  rows: ArrayLike<number>,
  view: View,
  width: number,
  maxRows: number,
): number[] {
  const scale = width / (view.end - view.start);
  const inView = features
    .map((_, index) => index)
    .filter((index) => {
      const feature = features[index]!;
      return rows[index]! < maxRows && feature.end + 1 >= view.start && feature.start <= view.end;
    })
    .sort((a, b) => features[a]!.start - features[b]!.start);
  const paintedTo = new Array<number>(maxRows).fill(-Infinity);
  const drawn: number[] = [];
  for (const index of inView) {
    const feature = features[index]!;
    const row = rows[index]!;
    const left = (feature.start - view.start) * scale;
    const right = left + Math.max(2, (feature.end + 1 - feature.start) * scale);
    if (right - Math.max(left, paintedTo[row]!) < 1) continue;
    paintedTo[row] = right;
    drawn.push(index);
  }
  return drawn;
}

export interface View {
  start: number;
  end: number;
}

export const contigBounds = (contig: Contig): View => ({
  start: Math.max(0, contig.min - 1),
  end: contig.max + 1,
});

export function initialView(contig: Contig): View {
  const pad = Math.max(1, Math.round((contig.max - contig.min) * 0.02));
  return { start: Math.max(0, contig.min - pad), end: contig.max + pad };
}

/** The view moved and sized to lie inside the bounds, never narrower than the smallest span. */
export function clampView(view: View, bounds: View): View {
  const boundsSpan = bounds.end - bounds.start;
  const span = Math.min(Math.max(view.end - view.start, MIN_SPAN), Math.max(boundsSpan, MIN_SPAN));
  let start = view.start;
  if (start + span > bounds.end) start = bounds.end - span;
  if (start < bounds.start) start = bounds.start;
  return { start, end: start + span };
}

/** Zooming by a factor around a point x of a track of the given width. */
export function zoomView(view: View, factor: number, x: number, width: number, bounds: View): View {
  const span = view.end - view.start;
  const anchor = view.start + (x / width) * span;
  const next = span * factor;
  const start = anchor - (x / width) * next;
  return clampView({ start, end: start + next }, bounds);
}

export function panView(view: View, dx: number, width: number, bounds: View): View {
  const shift = (dx / width) * (view.end - view.start);
  return clampView({ start: view.start - shift, end: view.end - shift }, bounds);
}

/** The width of a tick label in pixels: 10 px monospace digits and separators. */
export const tickLabelWidth = (label: string) => label.length * 6.2;

/**
 * Ruler ticks for a ruler `width` pixels wide whose labels are at most `labelChars` long: the
 * step rounded up to 1, 2, 5 or 10 times its power of ten, so that two labels, even the last one
 * turned to the left of its tick, always have room between them.
 */
export function rulerTicks(view: View, width: number, labelChars: number): number[] {
  const span = view.end - view.start;
  const room = 2 * tickLabelWidth('0'.repeat(labelChars)) + 16;
  const raw = span / Math.max(1, Math.floor(width / room));
  const power = 10 ** Math.floor(Math.log10(raw));
  const step =
    [1, 2, 5, 10].map((m) => m * power).find((candidate) => candidate >= raw) ?? power * 10;
  const ticks: number[] = [];
  for (let tick = Math.ceil(view.start / step) * step; tick <= view.end; tick += step)
    ticks.push(tick);
  return ticks;
}

export interface RulerLabel {
  tick: number;
  x: number;
  /** Where the text stands: right of its tick, or left of it where it would run off the ruler. */
  anchor: 'start' | 'end';
  text: string;
}

/** The ticks of a ruler `width` pixels wide and their labels, written by `format`. */
export function rulerLabels(
  view: View,
  width: number,
  format: (value: number) => string,
): RulerLabel[] {
  const span = view.end - view.start;
  return rulerTicks(view, width, format(Math.round(view.end)).length).map((tick) => {
    const x = ((tick - view.start) / span) * width;
    const text = format(Math.round(tick));
    const anchor = x + 3 + tickLabelWidth(text) > width ? 'end' : 'start';
    return { tick, x, anchor, text };
  });
}

export interface Category {
  key: string | null;
  count: number;
}

/** Feature categories (type or strand), most common first, and the category of each feature. */
export function categoriesOf(
  features: GenomeFeature[],
  format: AnnotationFormat,
): { categories: Category[]; categoryOf: (feature: GenomeFeature) => number } {
  const keyOf = (feature: GenomeFeature) =>
    (format === 'gff' || format === 'gtf' ? feature.type : feature.strand) ?? null;
  const counts = new Map<string | null, number>();
  for (const feature of features) counts.set(keyOf(feature), (counts.get(keyOf(feature)) ?? 0) + 1);
  const categories = [...counts.entries()]
    .map(([key, count]) => ({ key, count }))
    .sort((a, b) => b.count - a.count);
  const index = new Map(categories.map((category, i) => [category.key, i]));
  return { categories, categoryOf: (feature) => index.get(keyOf(feature)) ?? 0 };
}
