import { describe, expect, it } from 'vitest';
import type { ViewBlock } from './threadModel';
import {
  planSpans,
  stepMatches,
  taskClock,
  trajectorySteps,
  turnSummaries,
  workingLabel,
  type Step,
} from './trajectoryModel';

const call = (fields: Partial<Extract<ViewBlock, { kind: 'tool-call' }>>): ViewBlock => ({
  kind: 'tool-call',
  title: 'fit.py',
  status: 'success',
  tool: 'bash',
  ...fields,
});

const thread: ViewBlock[] = [
  { kind: 'status-line', text: 'Connected', tone: 'review' },
  { kind: 'user', text: 'Fit **the** curve in `data.csv`' },
  { kind: 'reasoning', text: 'The data look exponential.' },
  call({
    command: 'python fit.py',
    output: '\n  half-life 8.0 h\nmore',
    startedAt: 1000,
    endedAt: 3000,
  }),
  call({ tool: '', verb: 'read', title: 'notes.md', filePath: 'notes.md', status: 'failed' }),
  {
    kind: 'agent',
    markdown: '## Result\n\nThe half-life is **8 h**.',
    created: 3000,
    completed: 4000,
  },
  { kind: 'user', text: 'Now plot it' },
  { kind: 'compaction', auto: true },
  {
    kind: 'reviewer',
    note: '',
    findings: [
      { level: 'warn', title: 'Axis unlabeled', evidence: '' },
      { level: 'ok', title: 'Numbers match', evidence: '' },
    ],
  } as unknown as ViewBlock,
  {
    kind: 'artifact',
    path: 'results/fit.png',
    filename: 'fit.png',
    artifact: 'figure',
    tool: 'write',
  },
];

describe('trajectorySteps', () => {
  const steps = trajectorySteps(thread, 'COMPACTED');
  it.each([
    [0, { turn: 1, kind: 'system', lane: null, text: 'Connected' }],
    [1, { turn: 1, kind: 'user', lane: 'user', text: 'Fit the curve in data.csv' }],
    [2, { turn: 1, kind: 'assistant', lane: 'model', thinking: true }],
    [
      3,
      {
        kind: 'tool',
        lane: 'tool',
        name: 'bash',
        payload: 'python fit.py',
        result: 'half-life 8.0 h',
        start: 1000,
        end: 3000,
      },
    ],
    [4, { name: 'read', payload: 'notes.md', result: '', error: true }],
    [5, { kind: 'assistant', text: 'Result The half-life is 8 h.', start: 3000, end: 4000 }],
    [6, { turn: 2, kind: 'user' }],
    [7, { turn: 2, kind: 'system', text: 'COMPACTED' }],
    [8, { kind: 'system', text: 'Axis unlabeled · Numbers match' }],
    [9, { kind: 'system', text: 'fit.png' }],
  ])('step %i', (at, expected) => {
    expect(steps[at]).toMatchObject({ at, ...expected });
  });

  it('counts the steps of each turn under its first user text', () => {
    expect(turnSummaries(steps)).toEqual([
      { turn: 1, firstUserText: 'Fit the curve in data.csv', count: 6 },
      { turn: 2, firstUserText: 'Now plot it', count: 4 },
    ]);
  });
});

describe('stepMatches', () => {
  const tool: Step = {
    at: 0,
    turn: 1,
    kind: 'tool',
    lane: 'tool',
    text: 'fit',
    name: 'bash',
    payload: 'python fit.py',
    result: 'Half-life 8.0 h',
  };
  it.each([
    ['', true],
    ['BASH', true],
    ['fit.py', true],
    ['half-LIFE', true],
    ['plot', false],
  ])('%j → %s', (query, expected) => {
    expect(stepMatches(tool, query)).toBe(expected);
  });
});

describe('planSpans', () => {
  const step = (at: number, start?: number, end?: number): Step => ({
    at,
    turn: 1,
    kind: 'tool',
    lane: 'tool',
    text: '',
    ...(start !== undefined ? { start } : {}),
    ...(end !== undefined ? { end } : {}),
  });
  const system: Step = { at: 9, turn: 1, kind: 'system', lane: null, text: 'Done' };

  it('gives every laned step the same width without actual durations', () => {
    const spans = planSpans([step(0, 0, 100), system, step(1), step(2)], false);
    expect(spans.map((span) => [span.left, span.width])).toEqual([
      [0, 1 / 3],
      [1 / 3, 1 / 3],
      [2 / 3, 1 / 3],
    ]);
  });

  it('scales actual durations to the whole range; a step without times starts where the last ended', () => {
    const spans = planSpans([step(0, 1000, 2000), step(1), step(2, 2000, 5000)], true);
    expect(spans.map((span) => [span.left, span.width])).toEqual([
      [0, 0.25],
      [0.25, 0],
      [0.25, 0.75],
    ]);
  });

  it('falls back to equal widths when no step has both times', () => {
    const spans = planSpans([step(0, 1000), step(1)], true);
    expect(spans.map((span) => span.width)).toEqual([0.5, 0.5]);
  });
});

describe('workingLabel', () => {
  const words = { writing: 'Writing…', working: 'Working…' };
  it.each([
    [
      'the last tool call titles the work',
      [call({ title: 'grep' }), { kind: 'agent', markdown: 'x' }],
      'grep',
    ],
    [
      'agent text last and no call',
      [
        { kind: 'user', text: 'go' },
        { kind: 'agent', markdown: 'x' },
      ],
      'Writing…',
    ],
    [
      'reasoning after the text does not count',
      [
        { kind: 'agent', markdown: 'x' },
        { kind: 'reasoning', text: 'y' },
      ],
      'Writing…',
    ],
    ['nothing yet', [{ kind: 'user', text: 'go' }], 'Working…'],
  ] as [string, ViewBlock[], string][])('%s', (_, blocks, expected) => {
    expect(workingLabel(blocks, words)).toBe(expected);
  });
});

it.each([
  [0, 0, 0],
  [59_999, 0, 59],
  [60_000, 1, 0],
  [185_400, 3, 5],
  [-5, 0, 0],
])('taskClock(%i) = %i min %i s', (ms, minutes, seconds) => {
  expect(taskClock(ms)).toEqual({ minutes, seconds });
});
