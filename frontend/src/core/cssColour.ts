// Colours read from files go into style values, where anything else (a `url(...)`, a second
// declaration) would fetch or restyle: only plain colour notations pass.

const HEX = /^#(?:[0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i;
const NAMED = /^[a-z]{3,20}$/i;
const NUMBER = String.raw`[0-9.]+(?:%|deg)?`;
const FUNCTIONAL = new RegExp(
  String.raw`^(?:rgba?|hsla?)\(\s*${NUMBER}(?:\s*[,/]?\s*${NUMBER}){2,3}\s*\)$`,
  'i',
);

/** The colour as written when it is a hex, named, rgb() or hsl() colour; else undefined. */
export function cssColour(value: string | undefined): string | undefined {
  if (value === undefined) return undefined;
  const colour = value.trim();
  return HEX.test(colour) || NAMED.test(colour) || FUNCTIONAL.test(colour) ? colour : undefined;
}
