// How the runs view words durations, start times, day headings and the time windows of its filter.
import type { TFunction } from 'i18next';

export type SinceWindow = '24h' | '7d' | '30d';

export const SINCE_SECONDS: Record<SinceWindow, number> = {
  '24h': 86400,
  '7d': 604800,
  '30d': 2592000,
};

export const sinceTs = (window: SinceWindow, nowMs: number) =>
  Math.floor(nowMs / 1000) - SINCE_SECONDS[window];

export function durationText(ms: number, t: TFunction): string {
  if (ms < 1000) return t('runs:duration.ms', { value: Math.round(ms) });
  if (ms < 60000) return t('runs:duration.seconds', { value: (ms / 1000).toFixed(1) });
  const minutes = Math.floor(ms / 60000);
  const seconds = Math.round((ms - minutes * 60000) / 1000);
  return t('runs:duration.minutes', { minutes, seconds });
}

export function startedText(
  ts: number,
  nowMs: number,
  t: TFunction,
  formatDate: (time: number, options: Intl.DateTimeFormatOptions) => string,
): string {
  const ago = nowMs / 1000 - ts;
  if (ago < 60) return t('runs:started.justNow');
  if (ago < 3600) return t('runs:started.minutesAgo', { count: Math.floor(ago / 60) });
  if (ago < 86400) return t('runs:started.hoursAgo', { count: Math.floor(ago / 3600) });
  return formatDate(ts * 1000, {
    month: 'short',
    day: 'numeric',
    hour: '2-digit',
    minute: '2-digit',
  });
}

const dayStart = (time: Date) =>
  new Date(time.getFullYear(), time.getMonth(), time.getDate()).getTime();

/** A local calendar day, so that rows group by day however long ago they ran. */
export const dayKey = (ts: number) => {
  const day = new Date(ts * 1000);
  return `${day.getFullYear()}-${day.getMonth()}-${day.getDate()}`;
};

export function dayHeading(
  ts: number,
  nowMs: number,
  t: TFunction,
  formatDate: (time: number, options: Intl.DateTimeFormatOptions) => string,
): string {
  const then = new Date(ts * 1000);
  const now = new Date(nowMs);
  const days = Math.round((dayStart(now) - dayStart(then)) / 86400000);
  if (days <= 0) return t('runs:day.today');
  if (days === 1) return t('runs:day.yesterday');
  if (days < 7) return formatDate(then.getTime(), { weekday: 'long' });
  return formatDate(then.getTime(), {
    month: 'long',
    day: 'numeric',
    ...(then.getFullYear() !== now.getFullYear() ? { year: 'numeric' } : {}),
  });
}
