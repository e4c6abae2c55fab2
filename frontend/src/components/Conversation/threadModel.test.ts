import { describe, expect, it } from 'vitest';
import {
  drawItems,
  prepareBlocks,
  segmentSpan,
  splitTurns,
  durationParts,
  type ViewBlock,
} from './threadModel';
import { citedIds, uncheckedCitations } from './literatureCheck';

const user = (text: string): ViewBlock => ({ kind: 'user', text });
const agent = (markdown: string, times: Partial<{ created: number; completed: number }> = {}) =>
  ({ kind: 'agent', markdown, ...times }) as ViewBlock;
const tool = (
  title: string,
  status: 'success' | 'running' | 'waiting-approval' | 'failed' = 'success',
  extra: object = {},
): ViewBlock => ({ kind: 'tool-call', title, tool: 'bash', status, ...extra });
const written = (path: string): ViewBlock => ({
  kind: 'artifact',
  path,
  filename: path,
  artifact: 'data',
  tool: 'write',
});
const presented = (path: string): ViewBlock => ({
  kind: 'artifact',
  path,
  filename: path,
  artifact: 'figure',
  tool: 'present_artifact',
  presentation: { mode: 'panel', requestId: 'c1' },
});

/** A compact picture of the turns: per turn its lead, segment shapes, answer and fold. */
function shape(blocks: ViewBlock[]) {
  const text = (block: ViewBlock) =>
    block.kind === 'user'
      ? `u:${block.text}`
      : block.kind === 'agent'
        ? `a:${block.markdown}`
        : block.kind === 'tool-call'
          ? `t:${block.title}`
          : block.kind === 'artifact'
            ? `f:${block.path}`
            : block.kind;
  return splitTurns(prepareBlocks(blocks)).map((turn) => ({
    lead: turn.lead ? text(turn.lead.block) : null,
    segments: turn.segments.map(
      (segment) =>
        `${segment.foldable ? 'fold' : 'keep'}[${segment.items.map((i) => text(i.block)).join(',')}]`,
    ),
    answer: turn.answer.map((item) => text(item.block)),
    folded: turn.folded,
  }));
}

describe('prepareBlocks and turn splitting', () => {
  it.each<[string, ViewBlock[], ReturnType<typeof shape>]>([
    [
      'work before the answer folds; reasoning is dropped',
      [
        user('q'),
        { kind: 'reasoning', text: 'hm' },
        tool('ls'),
        agent('thinking'),
        tool('cat'),
        agent('done'),
      ],
      [
        {
          lead: 'u:q',
          segments: ['fold[t:ls,a:thinking,t:cat]'],
          answer: ['a:done'],
          folded: true,
        },
      ],
    ],
    [
      'a turn with tool calls but no agent text is not folded',
      [user('q'), tool('ls'), tool('cat')],
      [{ lead: 'u:q', segments: ['fold[t:ls,t:cat]'], answer: [], folded: false }],
    ],
    [
      'files written by tools are hidden; presented ones stay',
      [user('q'), tool('w'), written('a.csv'), presented('fig.png'), agent('see')],
      [
        {
          lead: 'u:q',
          segments: ['fold[t:w]', 'keep[f:fig.png]'],
          answer: ['a:see'],
          folded: true,
        },
      ],
    ],
    [
      'blocks before the first message form a turn without lead',
      [agent('hello'), user('q'), agent('a')],
      [
        { lead: null, segments: [], answer: ['a:hello'], folded: false },
        { lead: 'u:q', segments: [], answer: ['a:a'], folded: false },
      ],
    ],
  ])('%s', (_, blocks, expected) => {
    expect(shape(blocks)).toEqual(expected);
  });

  it('shows only written files when nothing was presented', () => {
    expect(prepareBlocks([written('a.csv')]).map((item) => item.block.kind)).toEqual([]);
    expect(prepareBlocks([presented('f.png')]).map((item) => item.block.kind)).toEqual([
      'artifact',
    ]);
  });

  it('keeps a call waiting for approval out of the group before it', () => {
    const items = prepareBlocks([tool('one'), tool('two', 'waiting-approval'), tool('three')]);
    expect(
      drawItems(items).map((item) => (item.kind === 'group' ? item.items.length : 'card')),
    ).toEqual([1, 'card', 1]);
  });

  it('measures a segment from its earliest start to its latest end', () => {
    const items = prepareBlocks([
      tool('a', 'success', { startedAt: 5000, endedAt: 9000 }),
      agent('x', { created: 1000, completed: 3000 }),
      tool('b', 'success', { startedAt: 9500, endedAt: 62000 }),
    ]);
    expect(segmentSpan(items)).toBe(61000);
    expect(segmentSpan(prepareBlocks([tool('c')]))).toBe(0);
  });

  it.each([
    [4200, [[4, 'second']]],
    [60000, [[1, 'minute']]],
    [
      125400,
      [
        [2, 'minute'],
        [5, 'second'],
      ],
    ],
    [119600, [[2, 'minute']]],
    [
      3600000 + 120000,
      [
        [1, 'hour'],
        [2, 'minute'],
      ],
    ],
  ])('writes %d ms as %j', (ms, parts) => {
    expect(durationParts(ms).map((part) => [part.value, part.unit])).toEqual(parts);
  });
});

describe('literature check', () => {
  const search = (output: string, status: 'success' | 'failed' = 'success'): ViewBlock => ({
    kind: 'tool-call',
    title: 'search',
    tool: 'paper-search_call_tool',
    status,
    output,
  });
  const check = (blocks: ViewBlock[]) => uncheckedCitations(prepareBlocks(blocks));

  it.each<[string, ViewBlock[], string[]]>([
    ['no search: no check', [agent('PMID: 12345678')], []],
    ['a PMID the results hold', [search('[{"pmid": 12345678}]'), agent('See PMID: 12345678.')], []],
    [
      'a PMID the results lack',
      [search('[{"pmid": "11111111"}]'), agent('See PMID 12345678')],
      ['12345678'],
    ],
    [
      'an arXiv id cited with a version, held without',
      [search('{"results":[{"arxiv_id":"2101.00001"}]}'), agent('arXiv:2101.00001v2')],
      [],
    ],
    [
      'a failed search proves nothing',
      [search('[{"doi":"10.1000/xyz"}]', 'failed'), agent('DOI: 10.1000/xyz')],
      ['10.1000/xyz'],
    ],
    [
      'text before the last search is not checked',
      [agent('PMID 99999999'), search('[]'), agent('nothing cited')],
      [],
    ],
  ])('%s', (_, blocks, missing) => {
    expect(check(blocks)).toEqual(missing);
  });

  it.each([
    ['PMID#1234567 and **PMID: 123456789**', ['1234567', '123456789']],
    ['arXiv identifier 2101.12345v3, arXiv ID: 1706.03762', ['2101.12345', '1706.03762']],
    [
      'DOI:10.1038/nature14539, and (doi 10.1126/science.123).',
      ['10.1038/nature14539', '10.1126/science.123'],
    ],
    [
      'https://arxiv.org/abs/1706.03762v5 and https://arxiv.org/pdf/2101.00001',
      ['1706.03762', '2101.00001'],
    ],
    [
      'https://pubmed.ncbi.nlm.nih.gov/31452104/ https://doi.org/10.1000/ABC',
      ['31452104', '10.1000/abc'],
    ],
    ['PMID 123456 is too short; arXiv 123.4567 is no id', []],
  ])('cites in %j', (text, ids) => {
    expect(citedIds(text)).toEqual(ids);
  });
});
