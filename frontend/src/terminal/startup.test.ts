import { describe, expect, it } from 'vitest';
import { resumeCommand, shellStarted, terminalStartup } from './startup';

describe('resumeCommand', () => {
  it.each([
    ['claude', 'a1b2-C3_d4', 'claude --resume a1b2-C3_d4'],
    ['codex', '0199e-ab', 'codex resume 0199e-ab'],
    // Anything else could change the command line it is typed into.
    ['claude', 'a.b', null],
    ['claude', '../x', null],
    ['codex', 'x; rm -rf ~', null],
    ['codex', '', null],
  ] as const)('%s session %j gives %j', (kind, sessionId, command) => {
    expect(resumeCommand({ kind, sessionId })).toBe(command);
  });
});

describe('terminalStartup', () => {
  const running = { kind: 'claude' as const, sessionId: 's1', running: true };
  it.each([
    [{ command: 'ssh host' }, true, 'ssh host'],
    [{ command: 'ssh host', agent: running }, true, 'claude --resume s1'],
    [{ command: 'ssh host', agent: { ...running, running: false } }, true, 'ssh host'],
    [{ agent: { ...running, sessionId: 'a/b' } }, true, null],
    [{}, true, null],
    // A shell left running across a reload already had its command: it gets nothing more.
    [{ command: 'ssh host' }, false, null],
    [{ agent: running }, false, null],
  ])('content %j, new shell %s: %j', (content, started, command) => {
    expect(terminalStartup({ kind: 'terminal', ...content }, started)).toBe(command);
  });

  it.each([
    [{ started: true }, true],
    [{ started: false }, false],
    [null, false],
    [{}, false],
  ])('the open answer %j is a new shell: %s', (answer, started) => {
    expect(shellStarted(answer)).toBe(started);
  });
});
