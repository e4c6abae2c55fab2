import { describe, expect, it } from 'vitest';
import {
  fenceFor,
  fileList,
  reproducePrompt,
  reproduceVersionPrompt,
  type RunRow,
  type VersionRecord,
} from './reproducePrompts';

const version = (extra: Partial<VersionRecord> = {}): VersionRecord => ({
  version: 2,
  ts: 1_700_000_000,
  tool: 'write',
  content: 'print(1)',
  ...extra,
});

const run = (extra: Partial<RunRow> = {}): RunRow => ({
  runId: 'r-1',
  ts: 1_700_000_000,
  command: 'python fit.py',
  status: 'ok',
  code: [],
  inputs: [],
  outputs: [],
  ...extra,
});

const files = (count: number) =>
  Array.from({ length: count }, (_, index) => ({ path: `out/${index + 1}.csv` }));

describe('the version prompt', () => {
  it.each([
    ['no backticks', 'x = 1', '```'],
    ['a short run', 'a = `b`', '```'],
    ['a run of three', 'doc = """```"""', '````'],
    ['a run of five', 's = "`````"', '``````'],
  ])('fences content with %s longer than any backtick run inside', (_, content, fence) => {
    expect(fenceFor(content)).toBe(fence);
    expect(reproduceVersionPrompt('fit.py', version({ content }))).toContain(
      `\n${fence}\n${content}\n${fence}`,
    );
  });

  it('without an environment goes straight from the first sentence to the re-run', () => {
    expect(reproduceVersionPrompt('fit.py', version())).toBe(
      'Reproduce `fit.py` (provenance v2). Re-run its recorded generating code below, then compare the regenerated file with the current `fit.py` and report whether they match — and what changed if not.\n```\nprint(1)\n```',
    );
  });

  it('names the environment and its lockfile, with or without a Python version', () => {
    const full = reproduceVersionPrompt(
      'fit.py',
      version({
        env: { python: '3.11.4', platform: 'linux', packages: { count: 12, hash: 'abc' } },
      }),
    );
    expect(full).toContain(
      '(provenance v2). It was produced with Python 3.11.4 on linux. The environment had 12 installed Python packages, listed in `.veyra/env/abc.txt` — if the regenerated result differs, install matching versions from that lockfile and re-run. Re-run its',
    );
    expect(reproduceVersionPrompt('fit.py', version({ env: { platform: 'linux' } }))).toContain(
      '(provenance v2). It was produced with linux. Re-run its',
    );
  });

  it('notes truncated content and names the path in both places', () => {
    const prompt = reproduceVersionPrompt(
      'src/fit.py',
      version({ content: 'import numpy\n[truncated]' }),
    );
    expect(prompt).toContain(
      "report whether they match — and what changed if not. NOTE: the recorded code below is truncated at the store's size cap — read the full record for `src/fit.py` from `.veyra/provenance.jsonl` before re-running.\n```",
    );
    expect(prompt.startsWith('Reproduce `src/fit.py`')).toBe(true);
  });
});

describe('the run prompt', () => {
  it.each([
    [6, '`out/1.csv`, `out/2.csv`, `out/3.csv`, `out/4.csv`, `out/5.csv`, `out/6.csv`'],
    [8, '`out/1.csv`, `out/2.csv`, `out/3.csv`, `out/4.csv`, `out/5.csv`, `out/6.csv` (+2 more)'],
  ])('lists %i files as six at most', (count, text) => {
    expect(fileList(files(count))).toBe(text);
  });

  it('recreates environment, code and inputs, and compares the outputs', () => {
    const prompt = reproducePrompt(
      run({
        env: {
          python: '3.11.4',
          platform: 'linux',
          packages: { count: 3, hash: 'h1' },
          hardware: { cpu: 'Xeon', gpu: ['A100', 'A100'] },
        },
        code: [{ path: 'fit.py' }],
        inputs: [{ path: 'data.csv' }],
        outputs: files(8),
      }),
    );
    expect(prompt).toBe(
      'Reproduce run `r-1`, which executed:\n\n    python fit.py\n\n' +
        'It ran on Python 3.11.4 · linux · A100, A100 · Xeon. ' +
        'The environment had 3 installed Python packages, pinned in `.veyra/env/h1.txt` — install matching versions from that lockfile if the result differs. ' +
        "The code version is pinned by hash: `fit.py` — check it hasn't changed since. " +
        'It read `data.csv`, also pinned by hash. ' +
        'Recreate that environment, re-run it, then compare the regenerated outputs (' +
        fileList(files(8)) +
        ") against the recorded run and report whether they match — and what changed if not. The project-memory skill's `--check r-1` compares them with the recorded SHA-256.",
    );
  });

  it.each([
    [
      'a failed local run without outputs',
      run({ status: 'failed' }),
      'Recreate that environment, re-run it and report whether it reproduces (no output files were captured for this run).',
    ],
    [
      'a cluster run without outputs',
      run({ surface: 'hpc' }),
      "This ran on an HPC cluster, so its outputs live off this machine and weren't captured locally. Recreate that environment, re-submit it and report whether it reproduces, fetching the remote outputs to compare.",
    ],
  ])('closes %s with its own clause', (_, row, ending) => {
    const prompt = reproducePrompt(row);
    expect(prompt.endsWith(ending)).toBe(true);
    expect(prompt).toContain('    python fit.py\n\n');
  });
});
