// A page written into a frame by its text rather than its address takes our page's policy, which
// lets our page reach the loopback servers and, after a click, the web. The policy put in front of
// it holds it to what its own text draws, as the preview server's answers do.

const SEALED_POLICY =
  "default-src 'none'; script-src 'unsafe-inline' 'unsafe-eval'; style-src 'unsafe-inline'; " +
  "img-src data: blob:; font-src data:; media-src data: blob:; form-action 'none'; base-uri 'none'";

/** The page's text behind a policy that forbids every request of its own. */
export function sealedPage(html: string): string {
  return `<meta http-equiv="Content-Security-Policy" content="${SEALED_POLICY}">${html}`;
}
