// Pure parts of the gateway client: where the token comes from and which answers may clear it.

/** The trimmed "token" parameter of the fragment, else of the query string; null when blank. */
export function tokenFromAddress(search: string, hash: string): string | null {
  const fromHash = new URLSearchParams(hash.replace(/^#/, '')).get('token');
  const raw = fromHash ?? new URLSearchParams(search).get('token');
  const token = raw?.trim() ?? '';
  return token === '' ? null : token;
}

/**
 * Only answers from the page's own origin may clear the token: a 401 from elsewhere says nothing
 * about it. Origins are compared whole, so "//other.host/" or "http://localhost.other.host/" do not
 * pass for "http://localhost".
 */
export function isOwnAddress(address: string, origin: string): boolean {
  if (address === '') return true;
  try {
    return new URL(address, origin).origin === origin;
  } catch {
    return false;
  }
}

export function requestAddress(input: string | URL | Request): string {
  if (typeof input === 'string') return input;
  if (input instanceof URL) return input.href;
  return input.url;
}

/** A path with the given query parameters, absent values left out, values percent-encoded. */
export function withQuery(path: string, params: [string, string | null | undefined][]): string {
  const parts = params
    .filter((entry): entry is [string, string] => entry[1] != null)
    .map(([name, value]) => `${name}=${encodeURIComponent(value)}`);
  return parts.length === 0 ? path : `${path}?${parts.join('&')}`;
}
