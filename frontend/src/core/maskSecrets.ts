// Debug lines end up in a log file that users attach to bug reports.

// Prefixes of the keys that AI providers, code hosts and chat services hand out.
const KEY_PREFIXES = ['sk', 'pk', 'rk', 'ghp', 'gho', 'ghu', 'ghs', 'ghr', 'github_pat', 'glpat'];
const CHAT_PREFIXES = ['xoxa', 'xoxb', 'xoxp', 'xoxs', 'xapp', 'hf', 'gsk'];
const PREFIXED_KEY = new RegExp(
  `\\b(${[...KEY_PREFIXES, ...CHAT_PREFIXES].join('|')})[-_][A-Za-z0-9_-]{6,}`,
  'g',
);
const AUTHORIZATION = /\b(bearer|basic)\s+[A-Za-z0-9._~+/=-]{12,}/gi;
// Shorter than a key hint but long enough that no ordinary word or file name gets there.
const LONG_RUN = /[A-Za-z0-9_-]{32,}/g;

export function maskSecrets(text: string): string {
  return text
    .replace(PREFIXED_KEY, (_key, prefix: string) => `${prefix}-***`)
    .replace(AUTHORIZATION, (_header, scheme: string) => `${scheme} ***`)
    .replace(LONG_RUN, '***');
}

export const MASKED_ERROR_LIMIT = 300;

/** An error text fit for the event log: secrets masked, at most 300 characters. */
export function maskedErrorText(text: string): string {
  const masked = maskSecrets(text);
  return masked.length > MASKED_ERROR_LIMIT ? `${masked.slice(0, MASKED_ERROR_LIMIT)}…` : masked;
}
