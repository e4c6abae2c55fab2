import { describe, expect, it } from 'vitest';
import {
  annotationFormat,
  categoriesOf,
  clampView,
  drawnFeatures,
  FEATURE_LIMIT,
  packRows,
  panView,
  parseLine,
  readAnnotations,
  rulerLabels,
  rulerTicks,
  tickLabelWidth,
  tracksOf,
  zoomView,
  type GenomeFeature,
} from './genome';

describe('parseLine', () => {
  it.each([
    ['bed', 'chr1\t0\t100', { chrom: 'chr1', start: 1, end: 100 }],
    [
      'bed',
      'chr2 9 20 exon1 500 -',
      { chrom: 'chr2', start: 10, end: 20, name: 'exon1', score: 500, strand: '-' },
    ],
    ['bed', 'chr2 9 20 . . .', { chrom: 'chr2', start: 10, end: 20 }],
    ['bedgraph', 'chr1 99 100 3.5', { chrom: 'chr1', start: 100, end: 100, score: 3.5 }],
    [
      'gff',
      'chr1\tsrc\tgene\t10\t90\t.\t+\t.\tID=gene0;Name=BRCA1%20v2',
      { chrom: 'chr1', type: 'gene', start: 10, end: 90, strand: '+', name: 'BRCA1 v2' },
    ],
    ['gff', 'chr1\tsrc\tgene\t10\t90\t.\t+\t.\tID=gene0', { name: 'gene0' }],
    ['gff', 'chr1\tsrc\tgene\t10\t90\t.\t+\t.\tName=bad%zzname', { name: 'bad%zzname' }],
    [
      'gtf',
      'chr1\tsrc\texon\t5\t50\t7\t-\t.\tgene_id "G1"; transcript_id "T1"; gene_name "ABC";',
      { name: 'ABC', score: 7, strand: '-', type: 'exon' },
    ],
    ['gtf', 'chr1\tsrc\texon\t5\t50\t.\t-\t.\tgene_id "G1"; transcript_id "T1";', { name: 'G1' }],
    [
      'vcf',
      'chr1\t1000\t.\tAT\tA\t50\tPASS\t.',
      { chrom: 'chr1', start: 1000, end: 1001, name: 'AT→A', score: 50, type: 'variant' },
    ],
    ['vcf', 'chr1\t1000\trs12\tA\tG\t.', { start: 1000, end: 1000, name: 'rs12' }],
  ] as const)('%s %s', (format, line, expected) => {
    expect(parseLine(line, format)).toMatchObject(expected);
  });

  it.each([
    ['bed', 'chr1 x 100'],
    ['bed', 'chr1 5'],
    ['bedgraph', 'chr1 5 10'],
    ['gff', 'chr1\tsrc\tgene\tten\t90'],
    ['vcf', 'chr1\tpos\t.\tA\tG'],
  ] as const)('skips a %s line that does not parse: %s', (format, line) => {
    expect(parseLine(line, format)).toBeNull();
  });
});

describe('readAnnotations', () => {
  it('skips headers and groups features by contig, most features first', () => {
    const text = [
      '##fileformat=VCFv4.2',
      '#CHROM\tPOS\tID\tREF\tALT\tQUAL',
      'track name=x',
      'browser position chr1',
      'chrX\t5\t.\tA\tG\t1',
      'chr2\t10\t.\tA\tG\t1',
      'chr2\t30\t.\tACG\tG\t1',
      'chr3\t7\t.\tA\tG\t1',
      '',
    ].join('\n');
    const set = readAnnotations(text, 'vcf');
    expect(set.features).toHaveLength(4);
    expect(set.contigs).toEqual([
      { name: 'chr2', min: 10, max: 32, count: 2 },
      { name: 'chrX', min: 5, max: 5, count: 1 },
      { name: 'chr3', min: 7, max: 7, count: 1 },
    ]);
    expect(set.truncated).toBe(false);
  });

  it('keeps at most the feature limit and says the file was cut', () => {
    const text = Array.from({ length: FEATURE_LIMIT + 1 }, (_, i) => `chr1 ${i} ${i + 1}`).join(
      '\n',
    );
    const set = readAnnotations(text, 'bed');
    expect([set.features.length, set.truncated]).toEqual([FEATURE_LIMIT, true]);
  });

  it('names the format by extension', () => {
    expect(['a.BED', 'b.bdg', 'c.gff3', 'd.gtf', 'e.vcf', 'f.txt'].map(annotationFormat)).toEqual([
      'bed',
      'bedgraph',
      'gff',
      'gtf',
      'vcf',
      null,
    ]);
  });
});

const feature = (start: number, end: number): GenomeFeature => ({ chrom: 'c', start, end });

describe('packRows', () => {
  it.each([
    ['features apart share a row', [feature(1, 5), feature(6, 9)], [0, 0]],
    ['touching features do not', [feature(1, 5), feature(5, 9)], [0, 1]],
    [
      'a later row is reused',
      [feature(20, 30), feature(1, 10), feature(5, 15), feature(12, 18)],
      [0, 0, 1, 0],
    ],
  ])('%s', (_, features, rows) => {
    expect(packRows(features)).toEqual(rows);
  });
});

it('packs each contig on its own rows, the contigs in the order of their counts', () => {
  const text = 'a\t0\t10\nb\t0\t10\nb\t5\t20\na\t20\t30\nb\t30\t40\n';
  const read = tracksOf(readAnnotations(text, 'bed'));
  const shown = [...read.tracks].map(([name, track]) => [
    name,
    track.features.map((feature) => feature.start),
    [...track.rows],
  ]);
  expect(shown).toEqual([
    ['b', [1, 6, 31], [0, 1, 0]],
    ['a', [1, 21], [0, 0]],
  ]);
});

describe('view', () => {
  const bounds = { start: 0, end: 1000 };
  it.each([
    ['zoomed out past the bounds', { start: -500, end: 3000 }, bounds],
    ['narrower than 20 positions', { start: 100, end: 105 }, { start: 100, end: 120 }],
    ['starting before the bounds', { start: -30, end: 70 }, { start: 0, end: 100 }],
    ['ending after them', { start: 950, end: 1050 }, { start: 900, end: 1000 }],
  ])('is clamped when %s', (_, view, expected) => {
    expect(clampView(view, bounds)).toEqual(expected);
  });

  it('zooms around the pointer and pans against the drag', () => {
    const view = { start: 100, end: 300 };
    expect(zoomView(view, 0.5, 200, 400, bounds)).toEqual({ start: 150, end: 250 });
    expect(zoomView(view, 0.001, 0, 400, bounds)).toEqual({ start: 100, end: 120 });
    expect(zoomView(view, 100, 0, 400, bounds)).toEqual(bounds);
    expect(panView(view, 100, 400, bounds)).toEqual({ start: 50, end: 250 });
    expect(panView(view, 4000, 400, bounds)).toEqual({ start: 0, end: 200 });
  });

  it('puts ruler ticks at round positions', () => {
    expect(rulerTicks({ start: 0, end: 1000 }, 500, 5)).toEqual([0, 200, 400, 600, 800, 1000]);
    expect(rulerTicks({ start: 13, end: 33 }, 300, 2)).toEqual([15, 20, 25, 30]);
  });

  const grouped = (value: number) => value.toLocaleString('en-US');
  it.each([
    [{ start: 1, end: 248_956_422 }, 1000],
    [{ start: 1, end: 248_956_422 }, 420],
    [{ start: 10_000_000, end: 10_004_000 }, 1000],
    [{ start: 1, end: 5_000 }, 300],
    [{ start: 1, end: 5_000 }, 1400],
  ])('labels of %j on %i px stand apart and on the ruler', (view, width) => {
    const labels = rulerLabels(view, width, grouped);
    expect(labels.length).toBeGreaterThan(0);
    const extents = labels.map(({ x, anchor, text }) =>
      anchor === 'start'
        ? [x + 3, x + 3 + tickLabelWidth(text)]
        : [x - 3 - tickLabelWidth(text), x - 3],
    );
    extents.forEach(([left, right], index) => {
      expect(left).toBeGreaterThanOrEqual(0);
      expect(right).toBeLessThanOrEqual(width);
      if (index > 0) expect(left).toBeGreaterThan(extents[index - 1]![1]!);
    });
    // Ticks by width: a wider ruler never has fewer of them.
    expect(rulerLabels(view, width * 2, grouped).length).toBeGreaterThanOrEqual(labels.length);
  });
});

it('orders categories by their number of features', () => {
  const features = [
    { ...feature(1, 2), type: 'exon' },
    { ...feature(1, 2), type: 'gene' },
    { ...feature(1, 2), type: 'gene' },
    feature(1, 2),
  ];
  const { categories, categoryOf } = categoriesOf(features, 'gff');
  expect(categories).toEqual([
    { key: 'gene', count: 2 },
    { key: 'exon', count: 1 },
    { key: null, count: 1 },
  ]);
  expect(features.map(categoryOf)).toEqual([1, 0, 0, 2]);
});

describe('drawnFeatures', () => {
  const feature = (start: number, end: number): GenomeFeature => ({ chrom: 'chr1', start, end });
  // Ten thousand abutting features of 100 bases on one row, then one on a second row.
  const features = [
    ...Array.from({ length: 10_000 }, (_, i) => feature(i * 100 + 1, i * 100 + 100)),
    feature(50, 60),
  ];
  const rows = features.map((_, index) => (index === 10_000 ? 1 : 0));

  it('gives a whole chromosome no more shapes than its row has pixels, from end to end', () => {
    const drawn = drawnFeatures(features, rows, { start: 0, end: 1_000_000 }, 500, 60);
    expect(drawn.length).toBeGreaterThan(200);
    expect(drawn.length).toBeLessThanOrEqual(501 + 1);
    expect(drawn).toContain(0);
    expect(drawn).toContain(10_000);
    const last = features[drawn.filter((index) => rows[index] === 0).at(-1)!]!;
    expect(last.end).toBeGreaterThan(1_000_000 - 2 * 2000);
  });

  it.each([
    ['every feature in view once each is wider than a pixel', 60, [0, 1, 2, 3, 10_000]],
    ['none on a row past the shown ones', 1, [0, 1, 2, 3]],
  ])('draws %s', (_, maxRows, expected) => {
    const drawn = drawnFeatures(features, rows, { start: 0, end: 400 }, 800, maxRows);
    expect([...drawn].sort((a, b) => a - b)).toEqual(expected);
  });
});
