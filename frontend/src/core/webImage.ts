// An image address that would make the page send a request off this machine. Such images wait for
// the user: the address itself can carry data out (`![](https://host/?secret)`).

/** The host an image address would be fetched from when it is a web address; else null. */
export function webImageHost(address: string): string | null {
  const trimmed = address.trim();
  if (!/^(?:https?:)?\/\//i.test(trimmed.replace(/\\/g, '/'))) return null;
  try {
    return new URL(trimmed, 'https://placeholder.invalid').host || null;
  } catch {
    return null;
  }
}
