import { describe, expect, it } from 'vitest';
import {
  awakeWanted,
  formatCost,
  formatMemory,
  formatTokens,
  hostSummary,
  readAwakeMode,
  readUsageMode,
  totalsValue,
  usageWindows,
  type UsageTotals,
} from './statusFormats';

const totals = (fields: Partial<UsageTotals>): UsageTotals => ({
  inputTokens: 0,
  outputTokens: 0,
  cacheReadTokens: 0,
  cacheWriteTokens: 0,
  costUsd: 0,
  pricedTurns: 0,
  unpricedTurns: 0,
  ...fields,
});

describe('status bar figures', () => {
  it.each([
    [0, '$0'],
    [-1, '$0'],
    [0.004, '<$0.01'],
    [0.01, '$0.01'],
    [99.999, '$100.00'],
    [100, '$100'],
    [999.4, '$999'],
    [1234.5, '$1.2k'],
  ])('cost %s reads %s', (usd, text) => expect(formatCost(usd)).toBe(text));

  it.each([
    [999, '999'],
    [1000, '1.0k'],
    [9_999, '10.0k'],
    [12_345, '12k'],
    [1_234_567, '1.2M'],
    [12_345_678, '12M'],
  ])('%s tokens read %s', (count, text) => expect(formatTokens(count)).toBe(text));

  it.each([
    [1_073_741_824, '1.00 GB'],
    [1_000_000_000, '954 MB'],
    [0, '0 MB'],
    [5 * 1024 * 1024 * 1024 + 512 * 1024 * 1024, '5.50 GB'],
  ])('%s bytes read %s', (bytes, text) => expect(formatMemory(bytes)).toBe(text));

  it.each([
    [
      'priced turns show the cost',
      totals({ pricedTurns: 1, unpricedTurns: 3, costUsd: 2.5 }),
      '$2.50',
    ],
    [
      'only unpriced turns show all four token counts',
      totals({
        unpricedTurns: 2,
        inputTokens: 800,
        outputTokens: 150,
        cacheReadTokens: 40,
        cacheWriteTokens: 10,
      }),
      '1.0k tok',
    ],
    ['no turns show nothing', totals({}), null],
    ['no record shows nothing', null, null],
  ])('%s', (_, record, text) => expect(totalsValue(record)).toBe(text));
});

describe('stored modes and windows', () => {
  it.each([
    ['on', 'on'],
    ['auto', 'auto'],
    ['off', 'off'],
    ['ON', 'off'],
    [null, 'off'],
  ] as const)('keep-awake %s reads %s', (stored, mode) => expect(readAwakeMode(stored)).toBe(mode));

  it.each([
    ['compact', 'compact'],
    ['Compact', 'detailed'],
    [null, 'detailed'],
  ] as const)('usage mode %s reads %s', (stored, mode) => expect(readUsageMode(stored)).toBe(mode));

  it.each([
    ['on', false, true],
    ['auto', false, false],
    ['auto', true, true],
    ['off', true, false],
  ] as const)('mode %s with a turn running %s holds %s', (mode, running, held) =>
    expect(awakeWanted(mode, running)).toBe(held),
  );

  it('windows start at local midnight today and six days earlier', () => {
    const { todayStartMs, weekStartMs } = usageWindows(new Date(2026, 2, 3, 15, 42));
    expect(todayStartMs).toBe(new Date(2026, 2, 3).getTime());
    expect(weekStartMs).toBe(new Date(2026, 1, 25).getTime());
  });
});

describe('host line', () => {
  const t = (key: string, options?: Record<string, unknown>) =>
    `${key}${options ? JSON.stringify(options) : ''}`;
  const GiB = 1024 ** 3;

  it.each([
    [
      'a reachable host with everything',
      {
        reachable: true,
        cores: 16,
        mem_total_bytes: 64 * GiB,
        mem_avail_bytes: 40 * GiB,
        disk_total_bytes: 2000 * GiB,
        disk_free_bytes: 500 * GiB,
        gpus: [
          { name: 'A100', mem_total_mib: 40960, util_pct: 37 },
          { name: 'T4', mem_total_mib: null, util_pct: null },
        ],
        slurm: 'slurm 23.02.1',
      },
      'statusBar.hosts.cores{"count":16} · 40.00 GB / 64.00 GB · ' +
        'statusBar.hosts.disk{"free":"500.00 GB","total":"2000.00 GB"} · A100 37% · T4 · slurm 23.02.1',
    ],
    ['only the total memory', { reachable: true, mem_total_bytes: 8 * GiB }, '8.00 GB'],
    ['an unreachable host with a message', { reachable: false, message: 'timed out' }, 'timed out'],
    ['a failed probe', { reachable: false }, 'statusBar.hosts.unreachable'],
  ])('%s', (_, probe, line) => expect(hostSummary(probe, t)).toBe(line));
});
