// The numbers of the small line under an answer: how long it took, how much context it uses
// and what it cost.
import type { Usage } from '../../core/agentRecords';

export type DurationPart = {
  value: number;
  unit: 'millisecond' | 'second' | 'minute';
  /** Fraction digits to show: one for seconds under a minute. */
  digits?: 1;
};

/**
 * The reply's duration in parts, each formatted with its unit by the caller. The total is rounded
 * before it is split, so 119.6 s reads as two minutes rather than one minute and sixty seconds.
 */
export function replyDuration(ms: number): DurationPart[] {
  const millis = Math.round(ms);
  if (millis < 1000) return [{ value: millis, unit: 'millisecond' }];
  const tenths = Math.round(ms / 100) / 10;
  if (tenths < 60) return [{ value: tenths, unit: 'second', digits: 1 }];
  const seconds = Math.round(ms / 1000);
  const minutes = Math.floor(seconds / 60);
  const rest = seconds % 60;
  return rest === 0
    ? [{ value: minutes, unit: 'minute' }]
    : [
        { value: minutes, unit: 'minute' },
        { value: rest, unit: 'second' },
      ];
}

/** 950, 1.2k, 10.0k, 200k, 1.50M. */
export function shortTokens(count: number, format: (value: number, digits: number) => string) {
  if (count < 1000) return format(count, 0);
  if (count < 1_000_000) {
    const thousands = count / 1000;
    return `${count < 10_000 ? format(thousands, 1) : format(Math.round(thousands), 0)}k`;
  }
  return `${format(count / 1_000_000, 2)}M`;
}

export function usedTokens(usage: Usage): number {
  return usage.input + usage.cacheRead + usage.cacheWrite + usage.output + usage.reasoning;
}

export function contextShare(usage: Usage, limit: number): number | null {
  if (limit <= 0) return null;
  return usedTokens(usage) / limit;
}

export function costText(cost: number): string | null {
  if (!(cost > 0)) return null;
  return cost < 0.01 ? '<$0.01' : `$${cost.toFixed(2)}`;
}
