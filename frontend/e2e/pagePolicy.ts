// The Content-Security-Policy the desktop shell serves our page with, made as
// core/web_assets/page_policy.cpp makes it: the same sources, and a hash of every script of the
// build. The browser tests serve the built page under it, so a violation shows in every test.
import { createHash } from 'node:crypto';
import { readdir, readFile } from 'node:fs/promises';
import { join } from 'node:path';

const DESKTOP_SOURCES =
  "default-src 'self'; " +
  "style-src 'self' 'unsafe-inline'; " +
  "font-src 'self' data:; " +
  "connect-src 'self' data: blob: http://127.0.0.1:*; " +
  "worker-src 'self'; ";
/** What the page may show and frame of the preview server, which listens at `port`. */
const previewSources = (port: number) =>
  "img-src 'self' data: blob: http: https:; " +
  `media-src 'self' data: blob: http://127.0.0.1:${port}; ` +
  `frame-src http://127.0.0.1:${port}; `;
const CLOSED_SOURCES = "object-src 'none'; base-uri 'none'; form-action 'none'";

async function scriptHashes(folder: string): Promise<string[]> {
  const hashes: string[] = [];
  for (const entry of await readdir(folder, { withFileTypes: true, recursive: true })) {
    if (!entry.isFile() || !entry.name.endsWith('.js')) continue;
    const bytes = await readFile(join(entry.parentPath, entry.name));
    hashes.push(`'sha256-${createHash('sha256').update(bytes).digest('base64')}'`);
  }
  return hashes;
}

/** The policy of the built page in `build`, with the preview server at `previewPort`. */
export async function desktopPagePolicy(build: string, previewPort: number): Promise<string> {
  const scripts = ["'self'", ...(await scriptHashes(build))].join(' ');
  return `${DESKTOP_SOURCES}${previewSources(previewPort)}script-src ${scripts}; ${CLOSED_SOURCES}`;
}
