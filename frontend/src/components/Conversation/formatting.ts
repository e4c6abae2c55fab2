// Durations and times in the interface language.
import { formatUnit } from '../../i18n/format';
import { durationParts } from './threadModel';

/** "42s", "3m 5s", "1h 20m" in English; the short unit words elsewhere. */
export function formatDuration(ms: number): string {
  return durationParts(ms)
    .map((part) => formatUnit(part.value, part.unit))
    .join(' ');
}
