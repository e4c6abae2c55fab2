import { i18n } from '.';

export function formatNumber(value: number, options?: Intl.NumberFormatOptions): string {
  return new Intl.NumberFormat(i18n.language, options).format(value);
}

export function formatDate(time: Date | number, options?: Intl.DateTimeFormatOptions): string {
  return new Intl.DateTimeFormat(i18n.language, options).format(time);
}

/** English reads "3m"; the other languages need the short unit word to be understood. */
export function formatUnit(value: number, unit: string, fractionDigits = 0): string {
  const language = i18n.language;
  return new Intl.NumberFormat(language, {
    style: 'unit',
    unit,
    unitDisplay: language.startsWith('en') ? 'narrow' : 'short',
    minimumFractionDigits: fractionDigits,
    maximumFractionDigits: fractionDigits,
  }).format(value);
}
