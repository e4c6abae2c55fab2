// Web addresses and file paths inside plain text, as character ranges, for making them clickable
// in messages and terminal output.
import { cleanPathText, looksLikePath } from '../components/Conversation/markdownText';

export interface LinkRange {
  start: number;
  end: number;
  text: string;
  kind: 'url' | 'path';
}

const URL_PATTERN = /\bhttps?:\/\/[^\s<>"'`)\]}\u3000-\u303f\uff00-\uffef]+/g;
const PATH_CHAR = '[A-Za-z0-9_.@+\\-\\u00c0-\\u2fff\\u3040-\\ufeff]';
const PATH_PATTERN = new RegExp(`(?:~|\\.{1,2})?/?${PATH_CHAR}+(?:/${PATH_CHAR}*)*`, 'g');

export function findLinks(text: string): LinkRange[] {
  const links: LinkRange[] = [];
  for (const match of text.matchAll(URL_PATTERN)) {
    const trimmed = match[0].replace(/[.,;:!?]+$/, '');
    links.push({
      start: match.index,
      end: match.index + trimmed.length,
      text: trimmed,
      kind: 'url',
    });
  }
  const spans = [...text.matchAll(URL_PATTERN)].map((m) => [m.index, m.index + m[0].length]);
  const insideUrl = (at: number) => spans.some(([start, end]) => at >= start! && at < end!);
  for (const match of text.matchAll(PATH_PATTERN)) {
    if (insideUrl(match.index)) continue;
    const cleaned = cleanPathText(match[0]);
    if (!looksLikePath(cleaned)) continue;
    links.push({
      start: match.index,
      end: match.index + cleaned.length,
      text: cleaned,
      kind: 'path',
    });
  }
  return links.sort((a, b) => a.start - b.start);
}
