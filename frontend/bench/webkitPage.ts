// A page in a WebKitGTK view, the engine of the desktop window: bench/scripted_webview (built with
// the default preset) on a virtual display of its own, which runs the functions it is sent in the
// page and answers with their results, one line each.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { resolve } from 'node:path';

const root = resolve(import.meta.dirname, '../..');
const program = resolve(root, 'build/default/bench/scripted_webview');
const virtualDisplay = resolve(root, 'scripts/with-virtual-display.sh');
// Answers are figures; the program refuses longer ones itself.
const LINE_LIMIT = 2 << 20;
const STDERR_KEPT = 16_384;
const LOAD_MS = 120_000;
const CLOSE_MS = 30_000;

/** Runs a function in a page, as Playwright's `page.evaluate` does, and gives back its result. */
export type Evaluate = <A, R>(fn: (arg: A) => R | Promise<R>, arg: A) => Promise<R>;

export interface WebkitPage {
  evaluate: Evaluate;
  /** Ends the view, its web processes and its display; safe to call more than once. */
  close: () => Promise<void>;
}

/**
 * Opens `url` in a `width`×`height` view once its load has finished. The program gives up on a
 * function that takes longer than `requestSeconds`, and this side a little later.
 */
export async function openWebkitPage(
  url: string,
  width: number,
  height: number,
  requestSeconds: number,
): Promise<WebkitPage> {
  if (!existsSync(program))
    throw new Error(
      `${program} is missing: build it with cmake --preset default && cmake --build --preset default --target scripted_webview`,
    );
  // A group of its own, so that the display and every process of the view end together.
  const child = spawn(
    virtualDisplay,
    [program, url, String(width), String(height), String(requestSeconds)],
    { detached: true, stdio: ['pipe', 'pipe', 'pipe'] },
  );
  let stderrTail = '';
  const lines: string[] = [];
  let partial = '';
  let failure: Error | null = null;
  let wake = () => {};
  const exited = new Promise<void>((done) => child.once('close', () => done()));
  const fail = (error: Error) => {
    failure ??= error;
    wake();
  };
  child.stderr.setEncoding('utf8').on('data', (chunk: string) => {
    stderrTail = (stderrTail + chunk).slice(-STDERR_KEPT);
  });
  child.stdout.setEncoding('utf8').on('data', (chunk: string) => {
    const parts = (partial + chunk).split('\n');
    partial = parts.pop()!;
    lines.push(...parts);
    if (partial.length > LINE_LIMIT)
      fail(new Error(`scripted_webview: a line over ${LINE_LIMIT} bytes`));
    wake();
  });
  child.once('error', fail);
  // After its output has ended, so no answer is lost.
  child.once('close', (code, signal) =>
    fail(new Error(`scripted_webview ended (${code ?? signal}): ${stderrTail}`)),
  );

  const signalGroup = (signal: NodeJS.Signals) => {
    try {
      process.kill(-child.pid!, signal);
    } catch {
      // The group has ended already.
    }
  };
  const exitedWithin = (ms: number) =>
    Promise.race([
      exited.then(() => true),
      new Promise<boolean>((done) => setTimeout(() => done(false), ms).unref()),
    ]);
  let closing: Promise<void> | null = null;
  const close = () =>
    (closing ??= (async () => {
      // The end of its input ends the program, which ends the display.
      child.stdin.end();
      if (await exitedWithin(CLOSE_MS)) return;
      signalGroup('SIGTERM');
      if (await exitedWithin(CLOSE_MS)) return;
      signalGroup('SIGKILL');
      await exited;
    })());

  const nextLine = async (ms: number): Promise<string> => {
    const deadline = Date.now() + ms;
    while (lines.length === 0) {
      if (failure) throw failure;
      const left = deadline - Date.now();
      if (left <= 0) throw new Error(`scripted_webview gave no answer within ${ms} ms`);
      await new Promise<void>((done) => {
        const timer = setTimeout(done, left);
        wake = () => {
          clearTimeout(timer);
          done();
        };
      });
    }
    return lines.shift()!;
  };

  try {
    const first = await nextLine(LOAD_MS);
    if (first !== 'loaded') throw new Error(`scripted_webview: ${first}`);
  } catch (error) {
    await close();
    throw error;
  }

  let queue: Promise<unknown> = Promise.resolve();
  const evaluate: Evaluate = <A, R>(fn: (arg: A) => R | Promise<R>, arg: A) => {
    const body = `return JSON.stringify((await (${fn.toString()})(${JSON.stringify(arg)})) ?? null);`;
    // One request at a time: an answer names no request.
    const answer = queue.then(async () => {
      child.stdin.write(`${Buffer.from(body).toString('base64')}\n`);
      const line = await nextLine(requestSeconds * 1000 + 10_000);
      if (line.startsWith('ok ')) return JSON.parse(line.slice(3)) as R;
      throw new Error(`in WebKit: ${line.replace(/^error /, '')}`);
    });
    queue = answer.catch(() => {});
    return answer;
  };
  return { evaluate, close };
}
