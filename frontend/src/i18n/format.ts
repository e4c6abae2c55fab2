import { i18n } from '.';

// Building an Intl formatter costs far more than formatting with one, and a long conversation
// formats thousands of times: each language and option set is built once.
const numberFormats = new Map<string, Intl.NumberFormat>();
const dateFormats = new Map<string, Intl.DateTimeFormat>();

function cached<T>(cache: Map<string, T>, options: object | undefined, make: () => T): T {
  const key = `${i18n.language}|${JSON.stringify(options ?? {})}`;
  let formatter = cache.get(key);
  if (!formatter) {
    formatter = make();
    cache.set(key, formatter);
  }
  return formatter;
}

export function formatNumber(value: number, options?: Intl.NumberFormatOptions): string {
  return cached(numberFormats, options, () => new Intl.NumberFormat(i18n.language, options)).format(
    value,
  );
}

export function formatDate(time: Date | number, options?: Intl.DateTimeFormatOptions): string {
  return cached(dateFormats, options, () => new Intl.DateTimeFormat(i18n.language, options)).format(
    time,
  );
}

/** English reads "3m"; the other languages need the short unit word to be understood. */
export function formatUnit(value: number, unit: string, fractionDigits = 0): string {
  const language = i18n.language;
  return formatNumber(value, {
    style: 'unit',
    unit,
    unitDisplay: language.startsWith('en') ? 'narrow' : 'short',
    minimumFractionDigits: fractionDigits,
    maximumFractionDigits: fractionDigits,
  });
}
