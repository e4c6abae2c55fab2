import { execFileSync } from 'node:child_process';
import { describe, expect, it } from 'vitest';
import {
  kernelReplyOutputs,
  newNotebookText,
  NO_CELLS,
  TOO_DEEP,
  notebookLanguage,
  parseNotebook,
  serializeNotebook,
} from './format';

const PNG_A =
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
const PNG_B =
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';

/** Debian's nbformat: the notebook must be valid for Jupyter itself. */
function validate(text: string): void {
  execFileSync(
    '/usr/bin/python3',
    ['-c', 'import json, sys, nbformat; nbformat.validate(json.load(sys.stdin))'],
    { input: text, timeout: 120_000, stdio: ['pipe', 'pipe', 'pipe'] },
  );
}

// Metadata, attachments, ids, rich outputs and two images: what a notebook written by Jupyter holds.
const RICH = {
  cells: [
    {
      cell_type: 'markdown',
      id: 'intro',
      metadata: { tags: ['header'] },
      attachments: { 'logo.png': { 'image/png': PNG_A } },
      source: ['# Title\n', '![logo](attachment:logo.png)'],
    },
    {
      cell_type: 'code',
      id: 'plot',
      execution_count: 3,
      metadata: { scrolled: true, collapsed: false },
      source: ['import numpy as np\n', 'np.arange(3)'],
      outputs: [
        { output_type: 'stream', name: 'stderr', text: ['warning\n'] },
        {
          output_type: 'execute_result',
          execution_count: 3,
          metadata: {},
          data: { 'text/plain': ['array([0, 1, 2])'], 'text/html': ['<b>0 1 2</b>'] },
        },
        {
          output_type: 'display_data',
          metadata: { 'image/png': { width: 10 } },
          data: { 'image/png': PNG_A, 'text/plain': ['<Figure>'] },
        },
        { output_type: 'display_data', metadata: {}, data: { 'image/png': PNG_B } },
      ],
    },
    {
      cell_type: 'code',
      id: 'edit-me',
      execution_count: 4,
      metadata: { tags: ['keep'] },
      source: 'x = 1',
      outputs: [],
    },
    { cell_type: 'raw', id: 'raw-1', metadata: { format: 'text/latex' }, source: '\\LaTeX' },
  ],
  metadata: {
    kernelspec: { display_name: 'Python 3 (ipykernel)', language: 'python', name: 'python3' },
    language_info: { name: 'python', version: '3.11.2', mimetype: 'text/x-python' },
    custom: { keep: [1, 2] },
  },
  nbformat: 4,
  nbformat_minor: 5,
};

describe('saving a notebook', () => {
  it('keeps everything but the edited cell, and stays valid', () => {
    const original = JSON.stringify(RICH, null, 1);
    validate(original);
    const parsed = parseNotebook(original);
    const cells = parsed.cells.map((cell) =>
      cell.index === 3 ? { ...cell, code: 'x = 2', output: '2', count: 5 } : cell,
    );
    const saved = serializeNotebook(cells, parsed.document);
    validate(saved);
    const written = JSON.parse(saved) as typeof RICH;
    const expected = structuredClone(RICH) as unknown as { cells: Record<string, unknown>[] };
    expected.cells[2] = {
      ...RICH.cells[2],
      source: 'x = 2',
      execution_count: 5,
      outputs: [{ output_type: 'stream', name: 'stdout', text: '2\n' }],
    };
    expect(written).toEqual(expected);
    // Nothing edited: the same document comes back.
    expect(JSON.parse(serializeNotebook(parsed.cells, parsed.document))).toEqual(RICH);
  });

  it('gives new and id-less cells unique ids and upgrades an older notebook to 4.5', () => {
    const older = {
      cells: [
        { cell_type: 'code', execution_count: null, metadata: {}, source: 'a', outputs: [] },
        { cell_type: 'markdown', metadata: {}, source: 'b' },
      ],
      metadata: {},
      nbformat: 4,
      nbformat_minor: 2,
    };
    const parsed = parseNotebook(JSON.stringify(older));
    const cells = [...parsed.cells, { index: 3, language: 'python', code: 'c' }];
    const saved = serializeNotebook(cells, parsed.document);
    validate(saved);
    const written = JSON.parse(saved) as { cells: { id: string }[]; nbformat_minor: number };
    expect(written.nbformat_minor).toBe(5);
    expect(new Set(written.cells.map((cell) => cell.id)).size).toBe(3);
  });

  it('writes new notebooks that Jupyter accepts, with the kernel of their language', () => {
    for (const language of ['python', 'r'] as const) {
      const text = newNotebookText(language);
      validate(text);
      expect(notebookLanguage(text)).toBe(language);
      const cells = parseNotebook(text).cells;
      const saved = serializeNotebook([
        ...cells,
        { index: 2, language: 'markdown', code: '*note*' },
        { index: 3, language, code: 'print(1)', output: 'no newline', image: PNG_A, count: 1 },
      ]);
      validate(saved);
      const written = JSON.parse(saved) as { cells: Record<string, unknown>[] };
      expect(written.cells[1]).not.toHaveProperty('outputs');
      expect(written.cells[1]).toMatchObject({ cell_type: 'markdown', source: '*note*' });
      // A stream text always ends its line.
      expect(written.cells[2]?.outputs).toEqual([
        { output_type: 'stream', name: 'stdout', text: 'no newline\n' },
        { output_type: 'display_data', data: { 'image/png': PNG_A }, metadata: {} },
      ]);
    }
  });
});

describe('reading a notebook', () => {
  it.each([
    [{ kernelspec: { name: 'ir', display_name: 'R' } }, 'r'],
    [{ kernelspec: { language: 'R' } }, 'r'],
    [{ language_info: { name: 'R' } }, 'r'],
    [{ kernelspec: { name: 'python3' } }, 'python'],
    [{}, 'python'],
  ])('metadata %j is a %s notebook', (metadata, language) => {
    const text = JSON.stringify({
      cells: [{ cell_type: 'code', source: '', outputs: [] }],
      metadata,
    });
    expect(notebookLanguage(text)).toBe(language);
    expect(parseNotebook(text).cells[0]?.language).toBe(language);
  });

  it('takes text of every output, the first image, and errors by traceback or name', () => {
    const parsed = parseNotebook(JSON.stringify(RICH));
    expect(parsed.cells[1]).toMatchObject({
      language: 'python',
      code: 'import numpy as np\nnp.arange(3)',
      output: 'warning\narray([0, 1, 2])\n<Figure>',
      image: PNG_A,
      count: 3,
    });
    expect(parsed.cells.map((cell) => cell.language)).toEqual([
      'markdown',
      'python',
      'python',
      'raw',
    ]);
    const errors = parseNotebook(
      JSON.stringify({
        cells: [
          {
            cell_type: 'code',
            source: '',
            outputs: [{ output_type: 'error', ename: 'E', evalue: 'v', traceback: ['a', 'b'] }],
          },
          {
            cell_type: 'code',
            source: '',
            outputs: [{ output_type: 'error', ename: 'E', evalue: 'v' }],
          },
        ],
      }),
    );
    expect(errors.cells.map((cell) => [cell.output, cell.error])).toEqual([
      [undefined, 'a\nb'],
      [undefined, 'E: v'],
    ]);
  });

  it('refuses a file without a cells list', () => {
    expect(() => parseNotebook('{"metadata": {}}')).toThrow(NO_CELLS);
    expect(() => parseNotebook('not json')).toThrow();
    // An output nested past any real data, which saving could not write back.
    const deep = '['.repeat(20_000) + ']'.repeat(20_000);
    const notebook = `{"cells": [{"cell_type": "code", "source": "", "outputs": [{"data": {"application/json": ${deep}}}]}]}`;
    expect(() => parseNotebook(notebook)).toThrow(TOO_DEEP);
  });
});

it.each([
  [{ ok: true, stdout: 'printed\n', result: '42', error: null }, { output: 'printed\n42' }],
  [{ ok: true, stdout: '', result: null, error: null }, {}],
  [
    { ok: false, stdout: 'partial', result: null, error: 'Traceback\nNameError\n' },
    { output: 'partial', error: 'Traceback\nNameError' },
  ],
  [{ ok: false, stdout: 'only out\n', result: null, error: null }, { output: 'only out' }],
])('a kernel reply %j gives the outputs %j', (reply, outputs) => {
  expect(kernelReplyOutputs(reply)).toEqual(outputs);
});

it('saves what a failing cell printed and its failure as outputs Jupyter reads, and reads them back', () => {
  const cases = [
    {
      language: 'python' as const,
      reply: {
        ok: false,
        stdout: 'fitting 3 points\n',
        result: null,
        error:
          'Traceback (most recent call last):\n  File "<cell>", line 2, in <module>\nZeroDivisionError: division by zero\n',
      },
      ename: 'ZeroDivisionError',
      evalue: 'division by zero',
    },
    {
      language: 'r' as const,
      reply: { ok: false, stdout: '[1] 3', result: null, error: "Error: object 'k' not found" },
      ename: 'Error',
      evalue: "object 'k' not found",
    },
  ];
  for (const { language, reply, ename, evalue } of cases) {
    const cell = { index: 1, language, code: 'x', count: 1, ...kernelReplyOutputs(reply) };
    const saved = serializeNotebook([cell]);
    validate(saved);
    const written = JSON.parse(saved) as { cells: { outputs: Record<string, unknown>[] }[] };
    expect(written.cells[0]?.outputs).toEqual([
      { output_type: 'stream', name: 'stdout', text: `${reply.stdout.trimEnd()}\n` },
      { output_type: 'error', ename, evalue, traceback: reply.error.trimEnd().split('\n') },
    ]);
    expect(parseNotebook(saved).cells[0]).toMatchObject({
      output: cell.output,
      error: cell.error,
    });
  }
});
