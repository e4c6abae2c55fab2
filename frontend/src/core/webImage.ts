// An image address that would make the page send a request off this machine. Such images wait for
// the user: the address itself can carry data out (`![](https://host/?secret)`).

// Schemes whose addresses name a host however many slashes follow the colon: a browser reads
// "https:host/a.png" and "https:/host/a.png" as "https://host/a.png".
const HOSTED_SCHEMES = new Set(['http', 'https', 'ftp', 'ws', 'wss']);

/**
 * The address as a browser reads it before resolving: without the spaces and control characters
 * around it and without the tabs and line breaks inside it, backslashes standing for slashes.
 */
function asBrowserReads(address: string): string {
  let start = 0;
  let end = address.length;
  while (start < end && address.charCodeAt(start) <= 0x20) start += 1;
  while (end > start && address.charCodeAt(end - 1) <= 0x20) end -= 1;
  return address
    .slice(start, end)
    .replace(/[\t\n\r]/g, '')
    .replace(/\\/g, '/');
}

/**
 * The absolute address a browser would fetch an image from when it is a web address, as written
 * when a browser would not read it as an address at all; else null.
 */
function webImageTarget(address: string): { absolute: string; url: URL | null } | null {
  const read = asBrowserReads(address);
  let absolute: string;
  if (read.startsWith('//')) absolute = `https:${read}`;
  else {
    const scheme = /^([a-z][a-z0-9+.-]*):/i.exec(read)?.[1]?.toLowerCase();
    if (scheme === undefined || !HOSTED_SCHEMES.has(scheme)) return null;
    absolute = read;
  }
  try {
    return { absolute, url: new URL(absolute) };
  } catch {
    return { absolute, url: null };
  }
}

/** The host an image address would be fetched from when it is a web address; else null. */
export function webImageHost(address: string): string | null {
  const target = webImageTarget(address);
  if (target === null) return null;
  // Not an address a browser would fetch; still nothing to load without the user.
  return target.url?.host ?? target.absolute.replace(/^[a-z0-9+.-]*:\/*/i, '');
}

/** The normalised web address to fetch a web image from (null when there is none to fetch). */
export function webImageUrl(address: string): string | null {
  return webImageTarget(address)?.url?.href ?? null;
}
