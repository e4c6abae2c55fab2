// The offered values of the stall guard's two checks, and what a typed custom value becomes.
import { clamp } from './clamp';

export const SILENCE_MINUTES = [10, 30, 60, 180, 600];
export const REPEAT_TIMES = [3, 5, 10, 30];
export const SILENCE_RANGE = { low: 1, high: 1440 } as const;
export const REPEAT_RANGE = { low: 2, high: 100 } as const;

/** A typed number held to its range; text that is no number gives the lowest value. */
export function typedInRange(text: string, range: { low: number; high: number }): number {
  const value = text.trim() === '' ? Number.NaN : Number(text);
  if (!Number.isFinite(value)) return range.low;
  return clamp(Math.round(value), range.low, range.high);
}

/** Whole hours are shown in hours, anything else in minutes. */
export const silenceUnit = (minutes: number): { unit: 'hours' | 'minutes'; count: number } =>
  minutes % 60 === 0 ? { unit: 'hours', count: minutes / 60 } : { unit: 'minutes', count: minutes };
