import { describe, expect, it } from 'vitest';
import {
  matchingCommands,
  outgoing,
  pastedExtension,
  pasteBecomesFile,
  quoteConversation,
  quoted,
  quoteMessages,
  recallsHistory,
  referenceQuery,
  withHistoryEntry,
  withQuotes,
  type SendInput,
} from './composerText';

const commands = [
  { name: 'new', description: '' },
  { name: 'clear', description: '' },
  { name: 'review', description: '' },
  { name: 'prereview', description: '' },
];
const input = (text: string, extra: Partial<SendInput> = {}): SendInput => ({
  text,
  chip: null,
  shellHandler: true,
  commandHandler: true,
  commands,
  attachments: [],
  references: 0,
  ...extra,
});

describe('what sending does', () => {
  it.each<[string, SendInput, ReturnType<typeof outgoing>]>([
    [
      '"/new" stays local',
      input('/new'),
      { kind: 'command', name: 'new', args: '', history: '/new' },
    ],
    [
      'a known command with arguments',
      input('  /review  src/a.py '),
      { kind: 'command', name: 'review', args: 'src/a.py', history: '/review  src/a.py' },
    ],
    [
      'an unknown command is a prompt',
      input('/nope'),
      { kind: 'prompt', text: '/nope', history: '/nope' },
    ],
    ['"!" with blanks only does nothing', input('!   '), { kind: 'nothing' }],
    [
      '"!" with blanks and a command',
      input('!  ls -la '),
      { kind: 'shell', command: 'ls -la', history: '!ls -la' },
    ],
    [
      'without a shell handler "!" is text',
      input('!ls', { shellHandler: false }),
      { kind: 'prompt', text: '!ls', history: '!ls' },
    ],
    [
      'a chip runs its command',
      input(' x ', { chip: 'review' }),
      { kind: 'command', name: 'review', args: 'x', history: '/review x' },
    ],
    ['blank does nothing', input('  '), { kind: 'nothing' }],
    [
      'attachments follow the text',
      input(' look ', { attachments: ['a.csv', 'b.png'] }),
      {
        kind: 'prompt',
        text: 'look\n\nFiles added to the workspace: a.csv, b.png',
        history: 'look',
      },
    ],
    [
      'attachments alone',
      input('', { attachments: ['a.csv'] }),
      { kind: 'prompt', text: 'Files added to the workspace: a.csv', history: '' },
    ],
    ['a reference alone', input('', { references: 1 }), { kind: 'prompt', text: '', history: '' }],
  ])('%s', (_, given, expected) => {
    expect(outgoing(given)).toEqual(expected);
  });

  it('sends a reference alone as the quote and a blank line', () => {
    expect(withQuotes(['<q/>'], '')).toBe('<q/>\n\n');
    expect(withQuotes(['<a/>', '<b/>'], 'hi')).toBe('<a/>\n\n<b/>\n\nhi');
  });
});

describe('composer text rules', () => {
  const line = 'x'.repeat(79);
  it.each([
    ['x'.repeat(2000), false],
    ['x'.repeat(2001), true],
    [Array(25).fill(line).join('\n').slice(0, 2000), false],
    [Array(25).fill('ab').join('\n'), false],
    [Array(26).fill('ab').join('\n'), true],
  ])('paste of %#: file %s', (text, file) => {
    expect(pasteBecomesFile(text)).toBe(file);
  });

  it('keeps at most 100 history entries without repeats or blanks', () => {
    let history: string[] = [];
    for (let i = 0; i < 120; i++) history = withHistoryEntry(history, `p${i}`);
    expect(history).toHaveLength(100);
    expect(history[0]).toBe('p20');
    expect(withHistoryEntry(history, 'p119')).toEqual(history);
    expect(withHistoryEntry(history, '  ')).toEqual(history);
  });

  it.each([
    [0, 0, false, true],
    [3, 3, false, false],
    [0, 4, false, false],
    [7, 7, true, true],
  ])('ArrowUp at %d..%d (browsing %s) recalls: %s', (start, end, browsing, recalls) => {
    expect(recallsHistory(start, end, browsing)).toBe(recalls);
  });

  it('lists commands containing the typed name, prefixes first', () => {
    expect(matchingCommands(commands, 'rev').map((c) => c.name)).toEqual(['review', 'prereview']);
  });

  it.each([
    ['see @src/ma', 11, { trigger: '@', query: 'src/ma', start: 4 }],
    ['#', 1, { trigger: '#', query: '', start: 0 }],
    ['mail a@b', 8, null],
    ['@a b', 4, null],
  ])('reference in %j at %d', (text, caret, expected) => {
    expect(referenceQuery(text, caret)).toEqual(expected);
  });

  it('quotes a conversation with its title made safe and long texts cut', () => {
    const long = 'y'.repeat(1200);
    expect(quoteConversation('Say "hi"', ' q ', long)).toBe(
      `<referenced-conversation title="Say 'hi'">\nAsked: q\n\nConcluded: ${'y'.repeat(1000)}…\n</referenced-conversation>`,
    );
    expect(quoteConversation('t', null, ' ')).toBeNull();
  });

  it('quotes selected lines', () => {
    expect(quoted('a\nb')).toBe('> a\n> b');
  });

  it.each([
    ['image/jpeg', 'jpg'],
    ['image/svg+xml', 'svg'],
    ['image/png; q=1', 'png'],
    ['', 'png'],
  ])('pasted %j is stored as .%s', (mime, ext) => {
    expect(pastedExtension(mime)).toBe(ext);
  });
});

describe('quoting a past conversation from its messages', () => {
  const text = (value: string, extra: object = {}) => ({ type: 'text', text: value, ...extra });
  it.each([
    [
      'the first question and the last conclusion',
      [
        { role: 'user', parts: [text('Fit the curve.')] },
        { role: 'assistant', parts: [text('Working on it.')] },
        { role: 'user', parts: [text('And the error bars?')] },
        { role: 'assistant', parts: [text('Half-life'), { type: 'tool' }, text('is 8 h.')] },
      ],
      '<referenced-conversation title="Decay">\nAsked: Fit the curve.\n\nConcluded: Half-life\nis 8 h.\n</referenced-conversation>',
    ],
    [
      'without synthetic parts and without an answer yet',
      [{ role: 'user', parts: [text('ls', { synthetic: true }), text(' Plot it ')] }],
      '<referenced-conversation title="Decay">\nAsked: Plot it\n</referenced-conversation>',
    ],
    ['nothing to quote', [{ role: 'assistant', parts: [{ type: 'tool' }] }], null],
  ])('%s', (_, messages, quoted) => {
    expect(quoteMessages('Decay', messages)).toBe(quoted);
  });
});
