// The rules of a terminal's find bar that do not need an emulator, and the counter every find bar
// shows.

export const MAX_QUERY_BYTES = 2048;

/** Empty and overlong queries are not searched; their highlights are cleared instead. */
export function searchable(query: string): boolean {
  return query !== '' && new TextEncoder().encode(query).length <= MAX_QUERY_BYTES;
}

/**
 * The search helper rejects some patterns (a regular expression matching the empty text, say)
 * with this complaint: to the user that is simply no match.
 */
export function isNoMatchFailure(error: unknown): boolean {
  const text = error instanceof Error ? error.message : String(error);
  return text.toLowerCase().includes('only accepts positive integers');
}

export type Counter = { kind: 'none' } | { kind: 'empty' } | { kind: 'at'; n: number; of: number };

export function counterOf(query: string, index: number, count: number): Counter {
  if (query === '') return { kind: 'none' };
  if (count <= 0 || index < 0) return { kind: 'empty' };
  return { kind: 'at', n: index + 1, of: count };
}
