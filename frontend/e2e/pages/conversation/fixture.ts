// A researcher's conversation as the session store holds it: a finished analysis turn, a
// literature turn with a review, and, by state, a turn that waits for a permission or an answer.
import type { PendingPermission, PendingQuestion } from '../../../src/core/agentRecords';
import type { Block } from '../../../src/agent/threadBlocks';
import type { RetryNotice } from '../../../src/stores/sessionFields';

export type FixtureState =
  'answer' | 'permission' | 'question' | 'running' | 'retry' | 'limit' | 'draft' | 'work';

export const ANSWER = [
  '## Half-life from the decay curve',
  '',
  'The counts in `data/decay.csv` follow a single exponential, so I fitted',
  '',
  '$$N(t) = N_0 \\, e^{-\\lambda t}$$',
  '',
  'by least squares on the log counts. The half-life follows as \\(t_{1/2} = \\ln 2 / \\lambda\\).',
  '',
  '| Quantity | Estimate | 95 % interval |',
  '|---|---:|---:|',
  '| $N_0$ (counts/s) | 10 214 | 10 080 – 10 349 |',
  '| $\\lambda$ (1/h) | 0.0866 | 0.0851 – 0.0881 |',
  '| $t_{1/2}$ (h) | **8.00** | 7.87 – 8.14 |',
  '',
  '```python',
  'import numpy as np',
  't, n = np.loadtxt("data/decay.csv", delimiter=",", skiprows=1, unpack=True)',
  'slope, intercept = np.polyfit(t, np.log(n), 1)',
  'print(f"half-life: {np.log(2) / -slope:.2f} h")',
  '```',
  '',
  'The residuals show no trend (see results/fit.png), which supports a single isotope; the [NIST tables](https://www.nist.gov/pml/radionuclide-half-life-measurements) agree. <b>Raw HTML stays text.</b>',
].join('\n');

function finishedTurn(start: number): Block[] {
  return [
    {
      kind: 'user',
      text: 'Fit the decay curve in data/decay.csv and report the half-life.',
      messageID: 'm1',
    },
    {
      kind: 'tool-call',
      title: 'data/decay.csv',
      status: 'success',
      tool: 'read',
      verb: 'read',
      filePath: 'data/decay.csv',
      startedAt: start + 1000,
      endedAt: start + 1400,
    },
    {
      kind: 'agent',
      markdown: 'The file has 48 hourly counts. I will fit an exponential to them.',
      created: start + 1500,
      completed: start + 3000,
    },
    {
      kind: 'tool-call',
      title: 'python fit.py',
      status: 'success',
      tool: 'bash',
      verb: 'ran',
      command: 'python fit.py',
      output: 'half-life: 8.00 h',
      startedAt: start + 3100,
      endedAt: start + 39_000,
    },
    {
      kind: 'tool-call',
      title: 'results/fit.png',
      status: 'success',
      tool: 'write',
      verb: 'created',
      filePath: 'results/fit.png',
      startedAt: start + 39_100,
      endedAt: start + 41_800,
    },
    {
      kind: 'agent',
      markdown: ANSWER,
      messageID: 'a1',
      created: start + 42_000,
      completed: start + 161_600,
      usage: {
        input: 18_420,
        output: 1_310,
        reasoning: 640,
        cacheRead: 42_000,
        cacheWrite: 1_200,
        cost: 0.0734,
      },
    },
  ];
}

function literatureTurn(start: number): Block[] {
  return [
    { kind: 'user', text: 'Is 8.0 h consistent with published values?', messageID: 'm2' },
    {
      kind: 'tool-call',
      title: 'half-life measurement 8 hours',
      status: 'success',
      tool: 'paper-search_call_tool',
      output: '[{"pmid": "31452104", "title": "Precision half-life measurement"}]',
      startedAt: start,
      endedAt: start + 5200,
    },
    {
      kind: 'agent',
      markdown:
        'Yes: the reference measurement gives 8.02 ± 0.01 h (PMID: 31452104), within our interval.',
      messageID: 'a2',
      created: start + 5300,
      completed: start + 14_300,
      usage: {
        input: 21_900,
        output: 410,
        reasoning: 0,
        cacheRead: 61_000,
        cacheWrite: 0,
        cost: 0.021,
      },
    },
    {
      kind: 'reviewer',
      findings: [
        { level: 'ok', title: 'Cited PMID found in this turn’s search results', check: 'citation' },
        {
          level: 'warn',
          title: 'Interval assumes Poisson counts without dead-time correction',
          check: 'number',
          evidence: 'fit.py: weights = 1 / np.sqrt(n)',
        },
      ],
      note: 'Checked against the turn’s tool outputs.',
    },
  ];
}

export const SUMMARY = [
  '# Decay fit summary',
  '',
  'Single-exponential fit to 48 hourly counts of `data/decay.csv`.',
  '',
  '| Quantity | Estimate | 95 % interval |',
  '|---|---:|---:|',
  '| Half-life (h) | 8.00 | 7.87 – 8.14 |',
  '| Decay constant (1/h) | 0.0866 | 0.0851 – 0.0881 |',
  '',
  '## Checks',
  '',
  '- Residuals show no trend over the 48 hours.',
  '- The reference value of 8.02 h lies inside the interval.',
  '- Dead-time correction changes the estimate by less than 0.1 %.',
].join('\n');

/** A turn that hands the dead-time check to a sub-agent and presents a summary inline. */
function delegatedTurn(start: number): Block[] {
  return [
    {
      kind: 'user',
      text: 'Check the dead-time correction and write a short summary.',
      messageID: 'm3',
    },
    {
      kind: 'tool-call',
      title: 'Check the dead-time correction',
      status: 'success',
      tool: 'task',
      childSessionId: 'c1',
      output: 'Dead-time correction changes the half-life by 0.006 h.',
      startedAt: start,
      endedAt: start + 95_000,
    },
    {
      kind: 'tool-call',
      title: 'results/summary.md',
      status: 'success',
      tool: 'write',
      verb: 'created',
      filePath: 'results/summary.md',
      startedAt: start + 96_000,
      endedAt: start + 97_000,
    },
    {
      kind: 'agent',
      markdown: 'The correction is negligible; the summary is below.',
      messageID: 'a3',
      created: start + 98_000,
      completed: start + 104_000,
    },
    {
      kind: 'artifact',
      path: 'results/summary.md',
      filename: 'summary.md',
      artifact: 'report',
      tool: 'present_artifact',
      content: SUMMARY,
      presentation: { mode: 'inline', requestId: 'call-present-1', title: 'Decay fit summary' },
    } as unknown as Block,
  ];
}

/** The sub-agent's own conversation. */
export const childBlocks = (start: number): Block[] => [
  { kind: 'user', text: 'Estimate how much a dead-time correction changes the half-life.' },
  {
    kind: 'tool-call',
    title: 'python deadtime.py',
    status: 'success',
    tool: 'bash',
    verb: 'ran',
    command: 'python deadtime.py',
    output: 'corrected half-life: 8.006 h',
    startedAt: start + 2000,
    endedAt: start + 60_000,
  },
  {
    kind: 'agent',
    markdown: 'With a dead time of 2 µs the half-life moves from 8.000 h to 8.006 h.',
    created: start + 61_000,
    completed: start + 90_000,
  },
];

export function conversationFixture(state: FixtureState, now: number) {
  const blocks: Block[] = [...finishedTurn(now - 3_600_000), ...literatureTurn(now - 1_800_000)];
  const permissions: PendingPermission[] = [];
  const questions: PendingQuestion[] = [];
  if (state === 'work') blocks.push(...delegatedTurn(now - 600_000));
  if (state === 'permission' || state === 'running' || state === 'retry' || state === 'limit') {
    blocks.push(
      { kind: 'user', text: 'Install lmfit and redo the fit with dead-time correction.' },
      {
        kind: 'tool-call',
        title: 'fit_deadtime.py',
        status: 'success',
        tool: 'write',
        verb: 'created',
        startedAt: now - 20_000,
        endedAt: now - 19_000,
      },
      {
        kind: 'tool-call',
        title: 'pip install lmfit',
        status: state === 'permission' ? 'waiting-approval' : 'running',
        tool: 'bash',
        verb: 'ran',
        command: 'pip install lmfit',
        startedAt: now - 12_000,
      },
    );
    if (state === 'permission')
      permissions.push({
        type: 'permission.asked',
        sessionId: 's1',
        requestId: 'perm1',
        action: 'bash',
        resources: ['pip install lmfit'],
      });
  }
  if (state === 'question') {
    blocks.push({ kind: 'user', text: 'Make a figure for the paper.' });
    questions.push({
      type: 'question.asked',
      sessionId: 's1',
      requestId: 'q1',
      questions: [
        {
          question: 'Which scale should the y axis use?',
          options: [
            { label: 'Logarithmic', description: 'Shows the straight-line decay' },
            { label: 'Linear', description: 'Shows the counts as measured' },
          ],
        },
      ],
    });
  }
  const retry: RetryNotice | undefined =
    state === 'retry'
      ? { attempt: 2, message: 'Overloaded: the provider is busy, retrying in 8 s' }
      : state === 'limit'
        ? {
            attempt: 1,
            message: 'Free usage exceeded, subscribe to continue',
            action: {
              reason: 'free_tier_limit',
              provider: 'opencode',
              message: 'Pick a model from a provider you have your own key for.',
            },
          }
        : undefined;
  return {
    blocks: state === 'draft' ? [] : blocks,
    permissions,
    questions,
    running: state !== 'answer' && state !== 'draft' && state !== 'work',
    retry,
  };
}
