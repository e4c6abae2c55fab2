// Web addresses and paths in one line of terminal output, with the cells they cover.
import { cleanPathText, looksLikePath } from '../core/markdownText';

export interface LinkRange {
  start: number;
  end: number;
  text: string;
  kind: 'url' | 'path';
}

const URL_PATTERN = /\bhttps?:\/\/[^\s<>"'`)\]}\u3000-\u303f\uff00-\uffef]+/g;
const PATH_CHAR = String.raw`[\p{L}\p{N}_.@+\-\u00c0-\u2fff\u3040-\ufeff]`;
const PATH_PATTERN = new RegExp(
  String.raw`(?:~|\.\.|\.)?\/?${PATH_CHAR}+(?:\/${PATH_CHAR}*)*`,
  'gu',
);
const TRAILING_PUNCTUATION = /[.,;:!?]+$/;

export function findLinks(text: string): LinkRange[] {
  const ranges: LinkRange[] = [];
  for (const match of text.matchAll(URL_PATTERN)) {
    const url = match[0].replace(TRAILING_PUNCTUATION, '');
    ranges.push({ start: match.index, end: match.index + url.length, text: url, kind: 'url' });
  }
  const urls = [...ranges];
  for (const match of text.matchAll(PATH_PATTERN)) {
    const start = match.index;
    if (urls.some((url) => start >= url.start && start < url.end)) continue;
    const cleaned = cleanPathText(match[0]);
    if (!looksLikePath(cleaned)) continue;
    ranges.push({ start, end: start + cleaned.length, text: cleaned, kind: 'path' });
  }
  return ranges.sort((a, b) => a.start - b.start);
}

/** A line's characters with the column each starts in; zero-width cells are skipped. */
export interface Cell {
  chars: string;
  width: number;
}

export function lineText(cells: Cell[]): { text: string; columns: number[] } {
  let text = '';
  const columns: number[] = [];
  cells.forEach((cell, column) => {
    if (cell.width === 0) return;
    const chars = cell.chars === '' ? ' ' : cell.chars;
    for (let i = 0; i < chars.length; i += 1) columns.push(column);
    text += chars;
  });
  return { text, columns };
}
