// How long 10 MB printed by `cat` in a terminal pane of the real desktop window takes to reach the
// screen (its rows show the line printed after it), against a bare WebKitGTK page with the same
// emulator and renderer taking the same bytes as one streamed HTTP answer on loopback (interleaved rounds,
// medians; the goal is at most 2). The app is driven through WebKitWebDriver; both pages paint on
// the processor, where the emulator draws with its DOM renderer. The pane's side is held to 256 KiB
// a delivery at about sixty a second, and to four deliveries its emulator has not yet parsed, which
// keeps the output's memory bounded: 10 MB cannot reach the page in less than about 0.65 s that way.
// Needs the default build (tamsu, scripted_webview) and a display: from frontend/,
//   ../scripts/with-virtual-display.sh npx vite-node ../bench/bench_terminal_output.ts
import {
  mkdir,
  mkdtemp,
  readFile,
  rm,
  stat,
  writeFile,
} from "node:fs/promises";
import { createServer, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve } from "node:path";
import { build } from "vite";
import { openWebkitPage } from "../frontend/bench/webkitPage";
import {
  openDesktopWindow,
  signIn,
  until,
} from "../tests/e2e/desktop_session.mjs";

const root = resolve(import.meta.dirname, "..");
const executable = process.argv[2] ?? join(root, "build/default/app/tamsu");
const BYTES = 10 << 20;
const ROUNDS = 5;
const PIECE_BYTES = 64 << 10;
const ROUND_SECONDS = 600;

/** A log of about `bytes`, in lines narrower than the pane, so none wraps. */
function logText(bytes: number): string {
  const lines: string[] = [];
  let size = 0;
  for (let n = 0; size < bytes; n += 1) {
    const line = `sample ${String(n).padStart(7, "0")}  t=${(n * 0.01).toFixed(2).padStart(9)}  value=${((n * 7919) % 100003) / 1e5}  status=ok\n`;
    lines.push(line);
    size += line.length;
  }
  return lines.join("");
}

/** Writes `text` in pieces as fast as the socket takes them; a page that goes away ends only its own. */
async function sendStream(
  response: ServerResponse,
  text: string,
): Promise<void> {
  response.on("error", () => response.destroy());
  response.writeHead(200, { "content-type": "text/plain; charset=utf-8" });
  for (let at = 0; at < text.length && !response.destroyed; at += PIECE_BYTES) {
    if (!response.write(text.slice(at, at + PIECE_BYTES)))
      await new Promise<void>((done) => {
        const go = () => {
          response.off("drain", go);
          response.off("close", go);
          done();
        };
        response.once("drain", go);
        response.once("close", go);
      });
  }
  response.end();
}

/**
 * Serves the built bare page, and at /stream `stream()` as one streamed answer.
 */
async function startServer(
  page: string,
  stream: () => string,
): Promise<{ server: Server; base: string }> {
  const types: Record<string, string> = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript",
    ".css": "text/css",
  };
  const server = createServer(async (request, response) => {
    const path = new URL(request.url ?? "/", "http://x").pathname;
    if (path === "/stream") return void sendStream(response, stream());
    const file = join(page, normalize(path === "/" ? "/index.html" : path));
    const found =
      file.startsWith(page) && (await stat(file).catch(() => null))?.isFile();
    if (!found) return response.writeHead(404).end();
    response.writeHead(200, {
      "content-type": types[extname(file)] ?? "application/octet-stream",
    });
    response.end(await readFile(file));
  });
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  return {
    server,
    base: `http://127.0.0.1:${(server.address() as AddressInfo).port}`,
  };
}

/**
 * In either page: milliseconds from starting the output until the emulator's rows on screen show
 * `mark`. The app's shell is typed `source`; the bare page reads the streamed answer at `source`.
 */
function timeToMark([side, source, mark]: readonly [
  "app" | "bare",
  string,
  string,
]) {
  const rows = document.querySelector(".xterm-rows");
  if (!rows?.childElementCount)
    throw new Error("the emulator draws no rows in the page");
  return new Promise<number>((done) => {
    const start = performance.now();
    const observer = new MutationObserver(() => {
      if (!rows.textContent?.includes(mark)) return;
      observer.disconnect();
      done(performance.now() - start);
    });
    observer.observe(rows, {
      childList: true,
      subtree: true,
      characterData: true,
    });
    const page = window as unknown as {
      __TAMSU__: { invoke(name: string, args: object): Promise<unknown> };
      terminalPage: { receive(url: string): void };
    };
    if (side === "app")
      void page.__TAMSU__.invoke("terminal_write", { id: "p1", data: source });
    else page.terminalPage.receive(source);
  });
}

const median = (values: number[]) =>
  [...values].sort((a, b) => a - b)[values.length >> 1]!;

async function main() {
  const work = await mkdtemp(join(tmpdir(), "tamsu-terminal-bench-"));
  const cleanups: (() => Promise<unknown>)[] = [
    () => rm(work, { recursive: true, force: true }),
  ];
  try {
    const log = logText(BYTES);
    await build({
      configFile: false,
      root: resolve(root, "frontend/bench/terminalPage"),
      base: "/",
      logLevel: "warn",
      mode: "production",
      build: { outDir: join(work, "page"), emptyOutDir: true },
    });
    // What the pane receives: the terminal turns each line end into a carriage return and a new line.
    let mark = "";
    const { server, base } = await startServer(join(work, "page"), () =>
      `${log}${mark}\n`.replaceAll("\n", "\r\n"),
    );
    cleanups.push(() => new Promise((done) => server.close(done)));

    const home = join(work, "home");
    signIn(home);
    const desktop = await openDesktopWindow({
      executable,
      home,
      env: { SHELL: "/bin/bash" },
    });
    cleanups.push(() => desktop.close());
    await until(() => desktop.pageReady(), "the front end");
    await desktop.setSize(1440, 900);
    const directory = (await desktop.call("workspace_path", {})) as string;
    await mkdir(directory, { recursive: true });
    await writeFile(join(directory, "output.log"), log);
    const leaf = {
      kind: "leaf",
      id: "p1",
      sessionId: null,
      content: { kind: "terminal", cwd: directory },
    };
    await desktop.setLayout({
      groups: [
        {
          id: "g1",
          name: "",
          tree: leaf,
          focusedLeafId: "p1",
          zoomedLeafId: null,
        },
      ],
      activeGroupId: "g1",
    });
    await until(
      async () =>
        "p1" in ((await desktop.invoke("terminal_probe", {})).value ?? {}),
      "the shell",
    );
    await until(
      () => desktop.execute('return document.fonts.status === "loaded";'),
      "the fonts",
    );
    await desktop.request("POST", "/timeouts", {
      script: ROUND_SECONDS * 1000,
    });
    const [width, height] = (await desktop.execute(
      'const box = document.querySelector(".terminal-pane__screen").getBoundingClientRect(); return [Math.round(box.width), Math.round(box.height)];',
    )) as [number, number];

    const bare = await openWebkitPage(
      `${base}/?width=${width}&height=${height}`,
      1440,
      900,
      ROUND_SECONDS,
    );
    cleanups.push(() => bare.close());
    await bare.evaluate(() => document.fonts.ready.then(() => null), null);

    const inApp = async (round: number) => {
      mark = `END-42-${round}`;
      const answer = (await desktop.request("POST", "/execute/async", {
        script: `const done = arguments[arguments.length - 1];
          (${timeToMark.toString()})(arguments[0]).then(done, (error) => done(String(error)));`,
        args: [
          ["app", `clear; cat output.log; echo END-$((6*7))-${round}\r`, mark],
        ],
      })) as number | string;
      if (typeof answer !== "number") throw new Error(`in the app: ${answer}`);
      return answer;
    };
    const inBare = (round: number) => {
      mark = `END-42-${round}`;
      return bare.evaluate(timeToMark, [
        "bare",
        `${base}/stream`,
        mark,
      ] as const);
    };

    // A first round on each side warms both.
    await inApp(0);
    await inBare(0);
    const app: number[] = [];
    const reference: number[] = [];
    for (let round = 1; round <= ROUNDS; round += 1) {
      // Which side goes first alternates, so neither always follows the other's load.
      if (round % 2) {
        app.push(await inApp(round));
        reference.push(await inBare(round));
      } else {
        reference.push(await inBare(round));
        app.push(await inApp(round));
      }
    }
    const ours = median(app);
    const floor = median(reference);
    const rows = await desktop.execute(
      'return document.querySelector(".xterm-rows").childElementCount;',
    );
    const rounds = (values: number[]) =>
      values.map((ms) => ms.toFixed(0)).join(", ");
    console.log(
      `terminal output, ${(BYTES / (1 << 20)).toFixed(0)} MB by cat in the app's terminal pane (${width}x${height} px, ${rows} rows): ${ours.toFixed(0)} ms; ` +
        `the same bytes from a streamed answer on loopback in a bare page with the same emulator: ${floor.toFixed(0)} ms; ratio ${(ours / floor).toFixed(2)}, goal at most 2 ` +
        `(rounds ${rounds(app)} against ${rounds(reference)})`,
    );
  } finally {
    for (const cleanup of cleanups.reverse())
      await cleanup().catch((error) => console.error(error));
  }
}

await main();
