import { beforeAll, describe, expect, it } from 'vitest';
import { i18n } from '../i18n';
import { setupI18n } from '../testing/i18n';
import { sizeText } from './filesBrowsing';
import { dayHeading, durationText, sinceTs, startedText } from './runsFormat';

const t = i18n.t.bind(i18n);
const format = (time: number, options: Intl.DateTimeFormatOptions) =>
  new Intl.DateTimeFormat('en', options).format(time);

beforeAll(() => setupI18n('en'));

describe('run texts', () => {
  it.each([
    [999, '999 ms'],
    [1500, '1.5 s'],
    [59_949, '59.9 s'],
    [61_500, '1m 2s'],
    [3_600_000, '60m 0s'],
  ])('a run of %i ms lasts %s', (ms, text) => {
    expect(durationText(ms, t)).toBe(text);
  });

  it('reads sizes as the files view does', () => {
    expect(sizeText(1536)).toBe('2 KB');
  });

  it.each([
    ['24h', 86_400],
    ['7d', 604_800],
    ['30d', 2_592_000],
  ] as const)('the %s window starts that many seconds before now', (window, seconds) => {
    expect(sinceTs(window, 1_700_000_000_999)).toBe(1_700_000_000 - seconds);
  });

  it('says how long ago a run started, then its date', () => {
    const now = Date.UTC(2026, 5, 10, 12, 0, 0);
    const ts = now / 1000;
    expect(startedText(ts - 59, now, t, format)).toBe('just now');
    expect(startedText(ts - 60 * 5, now, t, format)).toBe('5m ago');
    expect(startedText(ts - 3600 * 3, now, t, format)).toBe('3h ago');
    expect(startedText(ts - 86_400 * 3, now, t, format)).toMatch(/^Jun 7/);
  });

  it('heads each local day by how far back it lies', () => {
    const now = new Date(2026, 5, 10, 9, 0).getTime();
    const at = (year: number, month: number, day: number) =>
      new Date(year, month, day, 23, 30).getTime() / 1000;
    expect(dayHeading(at(2026, 5, 10), now, t, format)).toBe('Today');
    expect(dayHeading(at(2026, 5, 9), now, t, format)).toBe('Yesterday');
    expect(dayHeading(at(2026, 5, 5), now, t, format)).toBe('Friday');
    expect(dayHeading(at(2026, 4, 20), now, t, format)).toBe('May 20');
    expect(dayHeading(at(2025, 11, 24), now, t, format)).toBe('December 24, 2025');
  });
});
