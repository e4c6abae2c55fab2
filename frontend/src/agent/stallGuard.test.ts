import { describe, expect, it, vi } from 'vitest';
import type { AgentEvent } from './agentConnection';
import {
  canonicalJson,
  createStallGuard,
  fnv1a,
  mergeStallSettings,
  readStallSettings,
  SILENCE_CHECK_MS,
  STALL_DEFAULTS,
} from './stallGuard';

function guard(stored: object | null = { enabled: true, channelAEnabled: true }) {
  let now = 0;
  let tick: (() => void) | null = null;
  const lines: { sessionId: string; key: string; text: string }[] = [];
  const deps = {
    now: () => now,
    load: () => (stored === null ? null : JSON.stringify(stored)),
    save: vi.fn(),
    startTimer: vi.fn((run: () => void) => {
      tick = run;
      return () => {
        tick = null;
      };
    }),
    defer: (run: () => void) => run(),
    addLine: (sessionId: string, key: string, text: string) => lines.push({ sessionId, key, text }),
    removeLines: vi.fn((sessionId: string, key?: string) => {
      for (let at = lines.length - 1; at >= 0; at--) {
        const line = lines[at]!;
        if (line.sessionId === sessionId && (key === undefined || line.key === key))
          lines.splice(at, 1);
      }
    }),
    removeAllLines: vi.fn(() => lines.splice(0)),
    notify: vi.fn(),
    sessionTitle: (id: string) => (id === 's1' ? 'Fit the spectra' : undefined),
    interrupt: vi.fn(),
    log: vi.fn(),
    texts: () => ({
      silence: (minutes: number) => `silent ${minutes}`,
      repeat: (count: number) => `same call ${count}`,
      silenceTitle: 'Turn may be stuck',
      repeatTitle: 'Turn may be looping',
    }),
  };
  const handle = createStallGuard(deps);
  return {
    deps,
    handle,
    lines,
    advance: (ms: number) => {
      const end = now + ms;
      // The timer fires at each of its periods on the way.
      while (tick && now + SILENCE_CHECK_MS <= end) {
        now += SILENCE_CHECK_MS;
        tick();
      }
      now = end;
    },
    tick: () => tick,
  };
}

const call = (output: string, input: object = { path: 'a.txt' }, sessionId = 's1'): AgentEvent => ({
  type: 'tool.updated',
  sessionId,
  callId: `c${Math.random()}`,
  tool: 'read',
  status: 'success',
  input,
  output,
});

describe('the stored settings', () => {
  it.each([
    ['nothing stored', null, STALL_DEFAULTS],
    ['not JSON', '{', STALL_DEFAULTS],
    ['a list', '[]', STALL_DEFAULTS],
    [
      'flags only when stored as true, channel B unless stored as false',
      '{"enabled":"yes","channelAEnabled":1,"channelBEnabled":0}',
      STALL_DEFAULTS,
    ],
    [
      'numbers in range are rounded, others give the defaults',
      '{"enabled":true,"silenceMinutes":4.6,"repeatThreshold":1}',
      { ...STALL_DEFAULTS, enabled: true, silenceMinutes: 5 },
    ],
    [
      'out of range minutes',
      '{"silenceMinutes":1441,"repeatThreshold":100,"channelBEnabled":false}',
      { ...STALL_DEFAULTS, repeatThreshold: 100, channelBEnabled: false },
    ],
  ])('%s', (_, text, expected) => {
    expect(readStallSettings(text)).toEqual(expected);
  });

  it('clamps a change and keeps the previous value for a number that is not finite', () => {
    expect(
      mergeStallSettings(STALL_DEFAULTS, { silenceMinutes: 5000, repeatThreshold: NaN }),
    ).toEqual({ ...STALL_DEFAULTS, silenceMinutes: 1440, repeatThreshold: 3 });
    expect(mergeStallSettings(STALL_DEFAULTS, { repeatThreshold: 0.2 }).repeatThreshold).toBe(2);
  });
});

describe('the fingerprint of a call', () => {
  it.each([
    [{ b: 1, a: [2, { z: 1, y: 0 }] }, '{"a":[2,{"y":0,"z":1}],"b":1}'],
    [{ q: 'x', timestamp: 5, ts: 1, nonce: 'n', requestId: 'r', traceId: 't' }, '{"q":"x"}'],
    [{ correlationId: 'c', sessionId: 's' }, '{}'],
    ['text', '"text"'],
    [null, 'null'],
  ])('writes %j as %s', (input, expected) => {
    expect(canonicalJson(input)).toBe(expected);
  });

  it.each([
    ['', '811c9dc5'],
    ['a', 'e40c292c'],
    ['foobar', 'bf9cf968'],
    // One UTF-16 code unit each, not their UTF-8 bytes; the emoji is two code units.
    ['é', String(fnv1aOfUnits([0xe9]))],
    ['😀', String(fnv1aOfUnits([0xd83d, 0xde00]))],
  ])('hashes %j as %s', (text, expected) => {
    expect(fnv1a(text)).toBe(expected);
  });
});

/** The reference computation, unit by unit, to show which units are hashed. */
function fnv1aOfUnits(units: number[]): string {
  let hash = 2166136261n;
  for (const unit of units) hash = ((hash ^ BigInt(unit)) * 16777619n) % 2n ** 32n;
  return hash.toString(16).padStart(8, '0');
}

describe('the repetition channel', () => {
  it('warns once when the same call gives the same result three times', () => {
    const { handle, lines, deps } = guard();
    handle.turnStart('s1');
    handle.update(call('same', { path: 'a.txt', timestamp: 1 }), true);
    handle.update(call('same', { path: 'a.txt', timestamp: 2 }), true);
    expect(lines).toEqual([]);
    handle.update(call('same', { timestamp: 3, path: 'a.txt' }), true);
    handle.update(call('same', { path: 'a.txt', timestamp: 4 }), true);
    expect(lines).toEqual([
      { sessionId: 's1', key: 's1:B:read({"path":"a.txt"})', text: 'same call 3' },
    ]);
    expect(deps.notify).toHaveBeenCalledWith('Turn may be looping', 'Fit the spectra');
    expect(deps.log).toHaveBeenCalledWith(
      'stall guard: s1 → channel B (s1:B:read({"path":"a.txt"}))',
    );
  });

  it.each([
    // Another output clears the run: the next call only starts a new one.
    ['another output', [call('x'), call('x'), call('y'), call('y'), call('y')], 0],
    ['another output, then three', [call('x'), call('y'), call('y'), call('y'), call('y')], 1],
    ['text in between', [call('x'), call('x'), text('thinking'), call('x'), call('x')], 0],
    ['an empty text does not', [call('x'), call('x'), text(''), call('x')], 1],
    ['a new user message', [call('x'), call('x'), agent(), call('x'), call('x')], 0],
    ['a running call does not count', [call('x'), running(), call('x'), call('x')], 1],
  ])('counts again after %s', (_, events, warnings) => {
    const { handle, lines } = guard();
    handle.turnStart('s1');
    for (const event of events) handle.update(event, true);
    expect(lines).toHaveLength(warnings);
  });

  it('keep waiting removes the line, and the same loop warns again at the threshold', () => {
    const { handle, lines } = guard();
    handle.turnStart('s1');
    for (let i = 0; i < 3; i++) handle.update(call('x'), true);
    const key = lines[0]!.key;
    handle.stallAction('s1', key, 'keep-waiting');
    expect(lines).toEqual([]);
    handle.update(call('x'), true);
    handle.update(call('x'), true);
    expect(lines).toEqual([]);
    handle.update(call('x'), true);
    expect(lines.map((line) => line.key)).toEqual([key]);
  });

  it('stop interrupts the turn', () => {
    const { handle, deps } = guard();
    handle.stallAction('s1', 's1:A', 'stop');
    expect(deps.interrupt).toHaveBeenCalledWith('s1');
  });

  it('does nothing while the guard is off, and switching it off removes every line', () => {
    const off = guard(null);
    off.handle.turnStart('s1');
    for (let i = 0; i < 4; i++) off.handle.update(call('x'), true);
    expect(off.lines).toEqual([]);
    const on = guard();
    on.handle.turnStart('s1');
    for (let i = 0; i < 3; i++) on.handle.update(call('x'), true);
    on.handle.setStallGuard({ enabled: false });
    expect(on.deps.removeAllLines).toHaveBeenCalled();
    expect(on.lines).toEqual([]);
    expect(on.deps.save).toHaveBeenCalledWith(
      JSON.stringify({ ...STALL_DEFAULTS, channelAEnabled: true }),
    );
  });

  it('adds no line once the turn has ended by the time the warning is shown', () => {
    const { handle, lines, deps } = guard();
    const later: (() => void)[] = [];
    deps.defer = (run) => later.push(run);
    const deferred = createStallGuard(deps);
    deferred.turnStart('s1');
    for (let i = 0; i < 3; i++) deferred.update(call('x'), true);
    deferred.turnEnd('s1');
    for (const run of later) run();
    expect(lines).toEqual([]);
    handle.dispose();
  });
});

describe('the silence channel', () => {
  it('warns within 30 s after the set minutes of silence, once', () => {
    const { handle, lines, deps, advance } = guard();
    handle.turnStart('s1');
    expect(deps.startTimer).toHaveBeenCalledWith(expect.any(Function), 30000);
    advance(10 * 60000 - 1);
    expect(lines).toEqual([]);
    advance(SILENCE_CHECK_MS);
    expect(lines).toEqual([{ sessionId: 's1', key: 's1:A', text: 'silent 10' }]);
    expect(deps.notify).toHaveBeenCalledWith('Turn may be stuck', 'Fit the spectra');
    advance(5 * 60000);
    expect(lines).toHaveLength(1);
  });

  it('an event restarts the silence, and the timer stops when no turn runs', () => {
    const { handle, lines, advance, tick } = guard();
    handle.turnStart('s2');
    advance(9 * 60000);
    handle.update(text('still here', 's2'), true);
    advance(9 * 60000);
    expect(lines).toEqual([]);
    handle.turnEnd('s2');
    expect(tick()).toBeNull();
  });

  it('the turn end removes the warning line', () => {
    const { handle, lines, advance, deps } = guard();
    handle.turnStart('s1');
    advance(11 * 60000);
    expect(lines).toHaveLength(1);
    handle.turnEnd('s1');
    expect(deps.removeLines).toHaveBeenCalledWith('s1');
    expect(lines).toEqual([]);
  });
});

function text(value: string, sessionId = 's1'): AgentEvent {
  return { type: 'text.updated', sessionId, partId: 'p', text: value };
}
function agent(): AgentEvent {
  return { type: 'message.agent', sessionId: 's1' };
}
function running(): AgentEvent {
  return { ...(call('') as Extract<AgentEvent, { type: 'tool.updated' }>), status: 'running' };
}
