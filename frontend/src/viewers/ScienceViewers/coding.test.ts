import { describe, expect, it } from 'vitest';
import { codeColour, codedSegments, readCoding, segmentsBySource, type Segment } from './coding';

const doc = (annotations: unknown[], codes: unknown[] = [{ name: 'trust' }, { name: 'cost' }]) =>
  readCoding(
    JSON.stringify({
      sources: [
        { id: 's1', title: 'Interview 1', text: 'We never trusted the clinic fees at all.' },
      ],
      codes,
      annotations,
    }),
  );

describe('readCoding', () => {
  it('counts valid annotations and warns about the rest', () => {
    const coding = doc([
      { source: 's1', code: 'trust', start: 0, end: 16 },
      { source: 's1', code: 'mystery', start: 17, end: 27 },
      { source: 's1', code: 'cost', start: 5, end: 5 },
      { source: 's1', code: 'cost', start: '1', end: 3 },
      { source: 's9', code: 'cost', start: 0, end: 3 },
      { source: 's1', code: 'cost', start: 30, end: 99 },
    ]);
    expect(Object.fromEntries(coding.countByCode)).toEqual({ trust: 1, mystery: 1 });
    expect(coding.warnings).toEqual([
      'annotation uses code "mystery" not in the codebook',
      'annotation on "s1" has an out-of-range span [5, 5) (source length 40)',
      'annotation on "s1" has an out-of-range span [1, 3) (source length 40)',
      'annotation references unknown source "s9"',
      'annotation on "s1" has an out-of-range span [30, 99) (source length 40)',
    ]);
    expect(coding.quoteOf(coding.annotations[0]!)).toBe('We never trusted');
  });

  it.each([
    ['{', /^not valid JSON: /],
    ['null', 'expected a JSON object'],
    ['[1]', 'expected a JSON object'],
    ['{"sources": []}', 'no sources — a .qcode file needs a `sources` array'],
  ])('refuses %s', (text, message) => {
    expect(() => readCoding(text)).toThrow(message);
  });
});

describe('codedSegments', () => {
  it('cuts overlapping spans into pieces with every covering code', () => {
    const coding = readCoding(
      JSON.stringify({
        sources: [{ id: 'a', text: 'abcdefghijklmnopqrst' }],
        codes: [{ name: 'one' }, { name: 'two' }],
        annotations: [
          { source: 'a', code: 'one', start: 0, end: 10 },
          { source: 'a', code: 'two', start: 5, end: 15 },
          { source: 'a', code: 'one', start: 5, end: 10 },
          { source: 'a', code: 'two', start: 9, end: 99 },
        ],
      }),
    );
    expect(codedSegments(coding, 'a')).toEqual([
      { text: 'abcde', start: 0, end: 5, codes: ['one'] },
      { text: 'fghij', start: 5, end: 10, codes: ['one', 'two'] },
      { text: 'klmno', start: 10, end: 15, codes: ['two'] },
      { text: 'pqrst', start: 15, end: 20, codes: [] },
    ]);
  });

  it('cuts every source in one pass as testing each span against each piece would', () => {
    // A small pseudo-random generator keeps the cases the same from run to run.
    let seed = 7;
    const next = (limit: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % limit;
    };
    const text = 'x'.repeat(60);
    const annotations = Array.from({ length: 80 }, () => {
      const start = next(62) - 1;
      return {
        source: next(3) === 0 ? 'b' : 'a',
        code: `c${next(5)}`,
        start,
        end: start + next(20),
      };
    });
    const coding = readCoding(
      JSON.stringify({
        sources: [
          { id: 'a', text },
          { id: 'b', text: text.slice(0, 30) },
        ],
        codes: [],
        annotations,
      }),
    );
    const reference = (id: string, length: number): Segment[] => {
      const spans = annotations.filter(
        (span) =>
          span.source === id && span.start >= 0 && span.end <= length && span.start < span.end,
      );
      const cuts = [
        ...new Set([0, length, ...spans.flatMap((span) => [span.start, span.end])]),
      ].sort((left, right) => left - right);
      return cuts.slice(0, -1).map((start, index) => ({
        text: 'x'.repeat(cuts[index + 1]! - start),
        start,
        end: cuts[index + 1]!,
        codes: [
          ...new Set(
            spans
              .filter((span) => span.start <= start && span.end >= cuts[index + 1]!)
              .map((span) => span.code),
          ),
        ],
      }));
    };
    const all = segmentsBySource(coding);
    expect(all.get('a')).toEqual(reference('a', 60));
    expect(all.get('b')).toEqual(reference('b', 30));
    expect(codedSegments(coding, 'a')).toEqual(reference('a', 60));
  });

  it('colours a code by its own colour or its place in the codebook', () => {
    const coding = doc(
      [],
      [
        { name: 'a' },
        { name: 'b', color: '#123456' },
        { name: 'c', color: 'url(https://host.example/?seen=1)' },
        ...'defgh'.split('').map((name) => ({ name })),
        { name: 'i' },
      ],
    );
    expect(['a', 'b', 'c', 'i', 'unknown'].map((name) => codeColour(coding, name))).toEqual([
      'var(--series-1)',
      '#123456',
      // A colour that is not one would fetch from the web inside a style value.
      'var(--series-3)',
      'var(--series-1)',
      'var(--series-1)',
    ]);
  });
});
