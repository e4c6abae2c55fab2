// First paint of a large file in the file preview, in Chromium, as a ratio against a plain <pre>
// of the same text read the same way in the same page: a 10 MB CSV in the preview's table and a
// 5 MB Python file opened in the editor. Needs the built front end (frontend/dist).
// Run from frontend/: npx vite-node ../bench/bench_file_preview.ts
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { startHarness } from "../frontend/e2e/harness";
import { DesktopBridge, pageBridgeScript } from "../tests/fakes/desktop-bridge";

const ROUNDS = 3;

function csv(bytes: number): string {
  const row = "2026-01-01T00:00:00,12.5,0.003,-7.25,ok\n";
  return (
    "time,temperature,error,offset,flag\n" +
    row.repeat(Math.ceil(bytes / row.length))
  );
}

function python(bytes: number): string {
  const block = `def model_{n}(x, a=1.0, b=0.5):
    """Damped response of sample {n}."""
    return a * x ** 2 + b * x - {n} / 7.0


`;
  const parts: string[] = [];
  let size = 0;
  for (let n = 0; size < bytes; n += 1) {
    const text = block.replaceAll("{n}", String(n));
    parts.push(text);
    size += text.length;
  }
  return parts.join("");
}

/** A view that never shows what is awaited fails the run instead of holding it until killed. */
const PAINT_LIMIT_MS = 180_000;

/** Milliseconds from `start` in the page until `selector` holds text and two frames have drawn. */
function timeUntilPainted(
  page: Page,
  selector: string,
  start: () => void,
): Promise<number> {
  return page.evaluate(
    ([selector, startSource, limit]) =>
      new Promise<number>((done, fail) => {
        const begin = performance.now();
        setTimeout(
          () => fail(new Error(`nothing matching ${selector} was drawn`)),
          limit,
        );
        const painted = () =>
          requestAnimationFrame(() =>
            requestAnimationFrame(() => done(performance.now() - begin)),
          );
        const ready = () =>
          (document.querySelector(selector)?.textContent ?? "").length > 0;
        const observer = new MutationObserver(() => {
          if (!ready()) return;
          observer.disconnect();
          painted();
        });
        observer.observe(document.body, {
          subtree: true,
          childList: true,
          characterData: true,
        });
        // eslint-disable-next-line @typescript-eslint/no-implied-eval
        new Function(startSource)();
      }),
    [selector, `(${start.toString()})()`, PAINT_LIMIT_MS] as const,
  );
}

/** The same read through the command channel, then a plain <pre> with the text. */
function timePlainPre(page: Page, path: string): Promise<number> {
  return page.evaluate(async (path) => {
    const begin = performance.now();
    const bridge = (
      window as unknown as {
        __TAMSU__: { invoke(c: string, a: object): Promise<{ data: string }> };
      }
    ).__TAMSU__;
    const answer = await bridge.invoke("read_artifact", { path, root: "base" });
    const pre = document.createElement("pre");
    pre.textContent = answer.data;
    pre.style.cssText =
      "position:fixed;inset:0;overflow:auto;margin:0;z-index:99;background:#fff";
    document.body.appendChild(pre);
    await new Promise((done) =>
      requestAnimationFrame(() => requestAnimationFrame(done)),
    );
    const elapsed = performance.now() - begin;
    pre.remove();
    return elapsed;
  }, path);
}

function report(name: string, candidate: number, reference: number) {
  console.log(
    `${name.padEnd(40)} ${candidate.toFixed(1).padStart(12)} ms  ${(candidate / reference).toFixed(2).padStart(8)}x plain <pre>`,
  );
}

const folder = await mkdtemp(join(tmpdir(), "tamsu-bench-preview-"));
await writeFile(join(folder, "readings.csv"), csv(10 * 1024 * 1024));
await writeFile(join(folder, "models.py"), python(5 * 1024 * 1024));
const bridge = new DesktopBridge(folder);
const harness = await startHarness((request, response) =>
  bridge.handle(request, response),
);
await harness.context.addInitScript(pageBridgeScript);
try {
  const { page } = await harness.openPage();
  await page.setViewportSize({ width: 1440, height: 900 });

  // The CSV in the files view's read-only preview.
  const csvTimes: number[] = [];
  const csvReference: number[] = [];
  for (let round = 0; round < ROUNDS; round += 1) {
    await page.goto(harness.base + "/files");
    await page
      .locator(".files-view__entry", { hasText: "readings.csv" })
      .waitFor();
    csvReference.push(await timePlainPre(page, "readings.csv"));
    csvTimes.push(
      await timeUntilPainted(page, ".table-view__table td", () => {
        [...document.querySelectorAll<HTMLElement>(".files-view__entry")]
          .find((element) => element.textContent?.includes("readings.csv"))
          ?.click();
      }),
    );
  }
  report(
    "10 MB CSV preview, first paint",
    Math.min(...csvTimes),
    Math.min(...csvReference),
  );

  // The Python file opened from a files pane into an editor pane with autosave.
  const layout = JSON.stringify({
    groups: [
      {
        id: "g1",
        name: "Screen 1",
        tree: {
          kind: "leaf",
          id: "p1",
          sessionId: null,
          content: { kind: "files" },
        },
        focusedLeafId: "p1",
        zoomedLeafId: null,
      },
    ],
    activeGroupId: "g1",
  });
  const editorTimes: number[] = [];
  const editorReference: number[] = [];
  for (let round = 0; round < ROUNDS; round += 1) {
    await page.goto(harness.base + "/live");
    await page.evaluate(
      (stored) => localStorage.setItem("ruvo.layout.v2", stored),
      layout,
    );
    await page.reload();
    await page
      .locator(".files-view__entry", { hasText: "models.py" })
      .waitFor();
    editorReference.push(await timePlainPre(page, "models.py"));
    editorTimes.push(
      await timeUntilPainted(page, ".monaco-editor .view-lines", () => {
        [...document.querySelectorAll<HTMLElement>(".files-view__entry")]
          .find((element) => element.textContent?.includes("models.py"))
          ?.click();
      }),
    );
  }
  console.log(
    `(first open loads the editor's script: ${editorTimes[0]!.toFixed(1)} ms)`,
  );
  report(
    "5 MB Python in the editor, first paint",
    Math.min(...editorTimes),
    Math.min(...editorReference),
  );
  await page.close();
} finally {
  await harness.close();
  await rm(folder, { recursive: true, force: true });
}
