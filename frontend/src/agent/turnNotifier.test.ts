import { describe, expect, it, vi } from 'vitest';
import { createTurnNotifier, type NotifierDeps } from './turnNotifier';

function notifier(change: Partial<NotifierDeps> = {}) {
  const shown: [string, string][] = [];
  const deps: NotifierDeps = {
    desktop: true,
    turnNotifyOn: () => true,
    permission: () => 'granted',
    pluginGranted: vi.fn(() => Promise.resolve(false)),
    requestPermission: vi.fn(() => Promise.resolve('denied' as const)),
    show: (title, body) => shown.push([title, body]),
    reviewBusy: () => false,
    hasParent: (id) => id === 'child',
    sessionTitle: (id) => (id === 's1' ? 'Fit the spectra' : undefined),
    texts: () => ({
      permissionTitle: 'Tamsu needs your approval',
      outcome: {
        interrupted: 'Turn interrupted',
        failed: 'Turn failed',
        complete: 'Turn complete',
      },
    }),
    ...change,
  };
  return { handle: createTurnNotifier(deps), shown, deps };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('turn notifications', () => {
  it('a turn that errors and then goes idle notifies once, as failed', async () => {
    const { handle, shown } = notifier();
    handle.turnSent('s1');
    handle.errorSeen('s1');
    handle.turnEnded('s1', false);
    handle.turnEnded('s1', false);
    await settle();
    expect(shown).toEqual([['Turn failed', 'Fit the spectra']]);
    handle.turnSent('s1');
    handle.turnEnded('s1', false);
    await settle();
    expect(shown.at(-1)).toEqual(['Turn complete', 'Fit the spectra']);
  });

  it.each<[string, Partial<NotifierDeps>, string, boolean, [string, string][]]>([
    ['an interrupted turn', {}, 's2', true, [['Turn interrupted', 's2']]],
    ['switched off', { turnNotifyOn: () => false }, 's1', false, []],
    ['outside the desktop', { desktop: false }, 's1', false, []],
    ['a sub-agent', {}, 'child', false, []],
    ['a session under review', { reviewBusy: () => true }, 's1', false, []],
    ['denied', { permission: () => 'denied' }, 's1', false, []],
    ['no notifications at all', { permission: () => null }, 's1', false, []],
  ])('%s', async (_, change, sessionId, interrupted, expected) => {
    const { handle, shown } = notifier(change);
    handle.turnEnded(sessionId, interrupted);
    await settle();
    expect(shown).toEqual(expected);
  });

  it.each<[string, Partial<NotifierDeps>, boolean]>([
    ['the plug-in granted', { pluginGranted: () => Promise.resolve(true) }, true],
    ['the user allowed', { requestPermission: () => Promise.resolve('granted' as const) }, true],
    ['the user refused', {}, false],
    ['asking failed', { pluginGranted: () => Promise.reject(new Error('gone')) }, false],
  ])('an undecided permission: %s', async (_, change, expected) => {
    const { handle, shown } = notifier({ permission: () => 'default', ...change });
    handle.turnEnded('s1', false);
    await settle();
    expect(shown.length > 0).toBe(expected);
  });
});

describe('permission notifications', () => {
  it('names the action and the first resource, once per request', async () => {
    const { handle, shown } = notifier({ desktop: false, turnNotifyOn: () => false });
    handle.permissionAsked('r1', 'edit', ['src/a.py', 'src/b.py']);
    handle.permissionAsked('r1', 'edit', ['src/a.py']);
    handle.permissionAsked('r2', 'bash', []);
    await settle();
    expect(shown).toEqual([
      ['Tamsu needs your approval', 'edit\nsrc/a.py'],
      ['Tamsu needs your approval', 'bash'],
    ]);
  });
});
