// Stands in for the desktop window's command channel in a plain Chromium, where the WebKitGTK
// shell and its back end cannot exist: the page gets a `window.__TAMSU__` whose calls reach this
// Node module over the test server, which serves the file commands over one folder on disk (the
// base folder, also the active workspace) with the back end's answer shapes and its 25 MiB read
// limit. Window creation, clipboard writes and provenance records are only recorded. The file
// picker and the folder picker answer what the test chose; files dragged onto the window from
// another program are played by the test through `window.__tamsuShellEvent`, which delivers an
// event of the window as the shell would.
import {
  cp,
  mkdir,
  readdir,
  readFile,
  rm,
  stat,
  writeFile,
} from "node:fs/promises";
import type { IncomingMessage, ServerResponse } from "node:http";
import { folderTrustAnswer } from "../../frontend/src/core/folderTrust";
import { basename, extname, join, relative, resolve, sep } from "node:path";

export const READ_LIMIT = 25 * 1024 * 1024;

/** Put into the page before its scripts run. */
export const pageBridgeScript = `
  window.__TAMSU__ = {
    async invoke(command, args) {
      const response = await fetch('/__bridge/' + encodeURIComponent(command), {
        method: 'POST',
        headers: { 'content-type': 'application/json' },
        body: JSON.stringify(args ?? {}),
      });
      const answer = await response.json();
      if (!response.ok) throw answer.error;
      return answer.value;
    },
    listen(event, callback) {
      const listeners = (window.__tamsuShellListeners ??= {});
      (listeners[event] ??= new Set()).add(callback);
      return () => listeners[event].delete(callback);
    },
  };
  window.__tamsuShellEvent = (event, payload) => {
    for (const callback of window.__tamsuShellListeners?.[event] ?? []) callback(payload);
  };
`;

const TEXT_TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".png": "image/png",
  ".svg": "image/svg+xml",
  ".pdf": "application/pdf",
  ".webm": "video/webm",
  ".mp4": "video/mp4",
};

// Control characters other than tab and line breaks mark a file as binary.
const CONTROL = /[\x00-\x08\x0b\x0c\x0e-\x1f\x7f]/;

export interface Recorded {
  windows: unknown[];
  clipboard: string[];
  provenance: unknown[];
  writes: { path: string; content: string }[];
  discarded: string[];
}

export class DesktopBridge {
  readonly recorded: Recorded = {
    windows: [],
    clipboard: [],
    provenance: [],
    writes: [],
    discarded: [],
  };
  /** Delay of each write, to show what the page does while a save runs. */
  writeDelayMs = 0;
  /** A test's own answers, in place of the back end's indexes it cannot have here. */
  readonly answers = new Map<
    string,
    (args: Record<string, unknown>) => unknown
  >();
  /** What the file picker answers: the paths the user chose, none when cancelled. */
  pickedFiles: string[] = [];
  /** What the folder picker answers; null when cancelled. */
  pickedFolder: string | null = null;

  /** Copies files into the folder under free names, as the back end's add commands do. */
  private async copyIn(
    paths: string[],
  ): Promise<{ name: string; copied: boolean }[]> {
    const added = [];
    for (const path of paths) {
      const extension = extname(path);
      const stem = basename(path, extension);
      let name = stem + extension;
      for (
        let counter = 1;
        await stat(join(this.base, name)).catch(() => null);
        counter++
      )
        name = `${stem}-${counter}${extension}`;
      await cp(path, join(this.base, name), { recursive: true });
      added.push({ name, copied: true });
    }
    return added;
  }

  constructor(readonly base: string) {}

  /** Inside the folder only, as the back end's root guard has it. */
  private inside(path: string): string {
    const target = resolve(this.base, path);
    if (target !== this.base && !target.startsWith(this.base + sep))
      throw `path escapes the workspace: ${path}`;
    return target;
  }

  /** Detached windows may show only a folder the back end knows as a workspace. */
  private registered(directory: string): void {
    if (resolve(directory) !== this.base)
      throw "directory is not a Tamsu workspace";
  }

  private async answer(
    command: string,
    args: Record<string, unknown>,
  ): Promise<unknown> {
    const own = this.answers.get(command);
    if (own) return own(args);
    const path = typeof args.path === "string" ? args.path : "";
    switch (command) {
      case "workspace_base":
      case "workspace_path":
        return this.base;
      case "list_dir": {
        const folder = this.inside(String(args.rel ?? ""));
        const names = await readdir(folder, { withFileTypes: true });
        const entries = await Promise.all(
          names.map(async (entry) => {
            const full = join(folder, entry.name);
            const info = await stat(full);
            return {
              path: relative(this.base, full).split(sep).join("/"),
              name: entry.name,
              isDir: entry.isDirectory(),
              size: entry.isDirectory() ? 0 : info.size,
              modified: Math.floor(info.mtimeMs / 1000),
            };
          }),
        );
        return entries.sort(
          (a, b) =>
            Number(b.isDir) - Number(a.isDir) || a.name.localeCompare(b.name),
        );
      }
      case "read_artifact": {
        const target = this.inside(path);
        const info = await stat(target);
        if (info.size > READ_LIMIT) throw "file too large to preview (>25 MB)";
        const bytes = await readFile(target);
        const text = bytes.toString("utf8");
        const utf8 =
          Buffer.from(text, "utf8").equals(bytes) && !CONTROL.test(text);
        return {
          path,
          mime: TEXT_TYPES[extname(target)] ?? "text/plain",
          encoding: utf8 ? "utf8" : "base64",
          data: utf8 ? text : bytes.toString("base64"),
          size: info.size,
        };
      }
      case "read_detached_artifact":
        this.registered(String(args.directory));
        return this.answer("read_artifact", { path });
      case "preview_detached_url":
        this.registered(String(args.directory));
        return this.answer("preview_url", { path });
      case "preview_url":
        this.inside(path);
        return `/__files/${path.split("/").map(encodeURIComponent).join("/")}`;
      case "absolute_path":
        return this.inside(path);
      case "write_workspace_file": {
        const content = String(args.content ?? "");
        await new Promise((done) => setTimeout(done, this.writeDelayMs));
        await writeFile(this.inside(path), content);
        this.recorded.writes.push({ path, content });
        return null;
      }
      case "probe_large_file": {
        const info = await stat(this.inside(path));
        const head = (await readFile(this.inside(path)))
          .subarray(0, 65536)
          .toString("utf8");
        const header = head.split("\n")[0]?.split(",") ?? [];
        return JSON.stringify({
          format: "csv",
          size: `${(info.size / (1024 * 1024)).toFixed(1)} MB`,
          approx_rows: Math.round(
            info.size / (head.length / head.split("\n").length),
          ),
          n_columns: header.length,
          columns: header.map((name) => ({ name, dtype: "float64" })),
          hint: "Read in chunks with pandas.read_csv(chunksize=...)",
        });
      }
      case "record_provenance":
        this.recorded.provenance.push(args);
        return { version: this.recorded.provenance.length };
      case "plugin:webview|create_webview_window":
        this.recorded.windows.push(args.options);
        return null;
      case "plugin:clipboard-manager|write_text":
        this.recorded.clipboard.push(String(args.text));
        return null;
      case "query_artifacts_cmd":
        return { rows: [], total: 0 };
      case "add_paths_to_workspace":
        return this.copyIn((args.paths as string[] | undefined) ?? []);
      case "add_files_to_workspace":
        return this.copyIn(this.pickedFiles);
      case "discard_workspace_file": {
        const name = String(args.name ?? "");
        await rm(this.inside(name), { recursive: true, force: true });
        this.recorded.discarded.push(name);
        return null;
      }
      case "pick_folder":
        return this.pickedFolder;
      case "folder_agent_trust":
        // A folder of the user's own, whose configuration starts nothing.
        return folderTrustAnswer();
      case "plugin:app|version":
        return "0.4.0";
      case "tamsu_status":
        // A computer that signed in before: the application opens past the sign-in screen.
        return { managed: true, signedIn: true, labName: null };
      default:
        // Everything else the page asks on start (the agent runtime, settings) answers nothing.
        return null;
    }
  }

  /** Serves the bridge's calls and the preview URLs; answers false for any other request. */
  handle(request: IncomingMessage, response: ServerResponse): boolean {
    const url = new URL(request.url ?? "/", "http://localhost");
    if (url.pathname.startsWith("/__files/")) {
      void (async () => {
        try {
          const target = this.inside(
            decodeURIComponent(url.pathname.slice("/__files/".length)),
          );
          const body = await readFile(target);
          response.writeHead(200, {
            "content-type":
              TEXT_TYPES[extname(target)] ?? "application/octet-stream",
          });
          response.end(body);
        } catch {
          response.writeHead(404).end();
        }
      })();
      return true;
    }
    if (!url.pathname.startsWith("/__bridge/")) return false;
    const command = decodeURIComponent(url.pathname.slice("/__bridge/".length));
    const chunks: Buffer[] = [];
    request.on("data", (chunk: Buffer) => chunks.push(chunk));
    request.on("end", () => {
      void (async () => {
        const args = JSON.parse(
          Buffer.concat(chunks).toString("utf8") || "{}",
        ) as Record<string, unknown>;
        try {
          const value = await this.answer(command, args);
          response.writeHead(200, { "content-type": "application/json" });
          response.end(JSON.stringify({ value: value ?? null }));
        } catch (error) {
          response.writeHead(500, { "content-type": "application/json" });
          response.end(
            JSON.stringify({
              error: typeof error === "string" ? error : String(error),
            }),
          );
        }
      })();
    });
    return true;
  }
}

export async function makeFolder(
  base: string,
  files: Record<string, string | Buffer>,
) {
  for (const [path, content] of Object.entries(files)) {
    const target = join(base, path);
    await mkdir(resolve(target, ".."), { recursive: true });
    await writeFile(target, content);
  }
}
