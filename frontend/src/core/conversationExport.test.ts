// @vitest-environment jsdom
import { createElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import Markdown from 'react-markdown';
import { describe, expect, it } from 'vitest';
import type { MessageRecord, SessionSummary } from './agentRecords';
import {
  conversationMarkdown,
  exportConversations,
  indexMarkdown,
  type ExportDeps,
} from './conversationExport';

const session: SessionSummary = {
  id: 'ses_1',
  title: 'Dose "response"',
  directory: '/work/p',
  created: Date.UTC(2026, 0, 2, 3, 4, 5),
  updated: Date.UTC(2026, 0, 3),
};

const text = (value: string, synthetic = false) => ({ type: 'text', text: value, synthetic });
const user = (...parts: unknown[]): MessageRecord => ({ role: 'user', id: 'u', parts });
const assistant = (parts: unknown[], error?: string): MessageRecord => ({
  role: 'assistant',
  id: 'a',
  parts,
  ...(error ? { error } : {}),
});

describe('one conversation as Markdown', () => {
  it('writes front matter, turns, tools and failures', () => {
    const markdown = conversationMarkdown(session, [
      user(text('  Fit the curve  '), text('hidden', true), text('   ')),
      assistant(
        [
          text('Done.'),
          {
            type: 'tool',
            tool: 'bash',
            state: { title: 'Run fit', input: { command: ' python fit.py ' }, output: 'ok  \n\n' },
          },
          { type: 'tool', state: {} },
        ],
        'rate limited',
      ),
      assistant([{ type: 'reasoning', text: 'thinking' }]),
    ]);
    expect(markdown).toBe(
      [
        '---',
        'title: "Dose \\"response\\""',
        'id: ses_1',
        'workspace: "/work/p"',
        'created: 2026-01-02T03:04:05.000Z',
        'updated: 2026-01-03T00:00:00.000Z',
        '---',
        '',
        '# Dose "response"',
        '',
        '## You',
        '',
        'Fit the curve',
        '',
        '## Assistant',
        '',
        'Done.',
        '',
        '<details><summary>bash — Run fit</summary>',
        '',
        '```sh',
        'python fit.py',
        '```',
        '',
        '```',
        'ok',
        '```',
        '',
        '</details>',
        '',
        '<details><summary>tool</summary>',
        '',
        '</details>',
        '',
        '> **Turn failed:** rate limited',
        '',
      ].join('\n'),
    );
  });

  it.each([
    ['Continue working toward the active goal.', false],
    ['Continue: do now what you just said you would do.', false],
    ['Continue working toward the active session goal. Step 3 of 5.', false],
    ['The active session goal has reached a safety limit. Stop here.', false],
    ['Continue working toward the active goal. And also plot it.', true],
    ['Continue', true],
  ])('a user message saying %j is kept: %s', (prompt, kept) => {
    const markdown = conversationMarkdown({ id: 's', title: 't' }, [user(text(prompt))]);
    expect(markdown.includes('## You')).toBe(kept);
  });

  it('fences tool commands and outputs past any backticks they hold', () => {
    const output = 'before\n```\nnot the end\n````\nafter';
    const command = "echo '```'";
    const markdown = conversationMarkdown(session, [
      assistant([{ type: 'tool', tool: 'bash', state: { input: { command }, output } }]),
      assistant([text('Next turn.')]),
    ]);
    const html = renderToStaticMarkup(createElement(Markdown, null, markdown));
    const blocks = new DOMParser().parseFromString(html, 'text/html').querySelectorAll('pre code');
    expect(Array.from(blocks, (block) => block.textContent)).toEqual([
      command + '\n',
      output + '\n',
    ]);
    expect(html).toContain('<p>Next turn.</p>');
  });

  it('cuts a long tool output at 2000 characters', () => {
    const output = 'x'.repeat(2500);
    const markdown = conversationMarkdown({ id: 's', title: 't' }, [
      assistant([{ type: 'tool', tool: 'read', state: { output } }]),
    ]);
    expect(markdown).toContain('```\n' + 'x'.repeat(2000) + '\n… (truncated)\n```');
    expect(markdown).not.toContain('x'.repeat(2001));
  });
});

describe('the index', () => {
  it('escapes "|" in titles and links the encoded file name', () => {
    const index = indexMarkdown(
      [
        { title: 'a | b', updated: Date.UTC(2026, 4, 6, 23), file: 'a _ b.md' },
        { title: 'no time', updated: undefined, file: 'no time (2).md' },
      ],
      Date.UTC(2026, 4, 7),
    );
    expect(index).toBe(
      [
        '# Exported conversations',
        '',
        '2 conversations, exported 2026-05-07T00:00:00.000Z.',
        '',
        '| Updated | Conversation | File |',
        '| --- | --- | --- |',
        '| 2026-05-06 | a \\| b | [a _ b.md](a%20_%20b.md) |',
        '|  | no time | [no time (2).md](no%20time%20(2).md) |',
        '',
      ].join('\n'),
    );
    expect(indexMarkdown([{ title: 'x', updated: 0, file: 'x.md' }], 0)).toContain(
      '1 conversation, exported',
    );
  });
});

describe('exporting all conversations', () => {
  function service(total: number, unreadable = new Set<string>()) {
    const written: string[] = [];
    const requested: string[] = [];
    const deps: ExportDeps = {
      page: (cursor) => {
        const start = cursor ?? 0;
        const sessions = Array.from({ length: Math.min(100, total - start) }, (_, n) => ({
          id: `s${start + n}`,
          title: 'Same title',
          updated: start + n,
        }));
        const end = start + sessions.length;
        return Promise.resolve({ sessions, nextCursor: end < total ? end : null });
      },
      messages: (id) => {
        requested.push(id);
        return unreadable.has(id) ? Promise.reject(new Error('gone')) : Promise.resolve([]);
      },
      write: (name, contents) => {
        written.push(name);
        void contents;
        return Promise.resolve(`/out/${name} (${written.length}).md`);
      },
      progress: () => {},
      now: () => 0,
    };
    return { deps, written, requested };
  }

  it('stops at 5000 conversations, counting failures, and writes the index last', async () => {
    const run = service(6000, new Set(['s3', 's4']));
    expect(await exportConversations(run.deps)).toEqual({ written: 4998, failed: 2 });
    expect(run.requested).toHaveLength(5000);
    expect(run.written.at(-1)).toBe('index');
    expect(run.written.filter((name) => name === 'Same title')).toHaveLength(4998);
  });

  it('writes no index when nothing was written', async () => {
    const run = service(1, new Set(['s0']));
    expect(await exportConversations(run.deps)).toEqual({ written: 0, failed: 1 });
    expect(run.written).toEqual([]);
  });
});
