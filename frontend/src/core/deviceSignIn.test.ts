import { describe, expect, it } from 'vitest';
import {
  pollDeviceCode,
  readDeviceCode,
  unreachableReason,
  type DeviceCode,
  type PollDeps,
} from './deviceSignIn';

const code = (fields: Partial<DeviceCode> = {}): DeviceCode => ({
  device_code: 'dev-1',
  user_code: 'ABCD-EFGH',
  verification_uri_complete: 'https://example.test/device?code=ABCD-EFGH',
  expires_in: 600,
  interval: 0,
  ...fields,
});

/** A clock that moves only when the loop sleeps, and a service that answers from a script. */
function scripted(answers: (string | Error)[], current = () => true) {
  let clock = 1_000_000;
  const sleeps: number[] = [];
  const polls: number[] = [];
  const failures: unknown[] = [];
  const deps: PollDeps = {
    now: () => clock,
    sleep: (ms) => {
      sleeps.push(ms);
      clock += ms;
      return Promise.resolve();
    },
    poll: () => {
      polls.push(clock);
      const next = answers.shift() ?? 'pending';
      return next instanceof Error ? Promise.reject(next) : Promise.resolve(next);
    },
    isCurrent: current,
    onFailure: (error) => failures.push(error),
  };
  return { deps, sleeps, polls, failures };
}

describe('polling a device code', () => {
  it.each([
    [
      'an interval of 0 polls every second',
      { interval: 0 },
      ['pending', 'granted'],
      'granted',
      [1000, 1000],
    ],
    ['the given interval is kept', { interval: 3 }, ['denied'], 'denied', [3000]],
    [
      'slow_down adds five seconds each time',
      { interval: 2 },
      ['slow_down', 'slow_down', 'pending', 'granted'],
      'granted',
      [2000, 7000, 12000, 12000],
    ],
    ['the service saying expired ends it', {}, ['expired'], 'expired', [1000]],
  ] as const)('%s', async (_name, fields, answers, end, sleeps) => {
    const run = scripted([...answers]);
    expect(await pollDeviceCode(code(fields), run.deps)).toBe(end);
    expect(run.sleeps).toEqual(sleeps);
  });

  it('a code past its expiry is expired without another request', async () => {
    const run = scripted(['pending', 'pending', 'pending']);
    expect(await pollDeviceCode(code({ expires_in: 2, interval: 1 }), run.deps)).toBe('expired');
    // Polled at 1 s; at 2 s the deadline has come.
    expect(run.polls).toHaveLength(1);
    const none = scripted(['granted']);
    expect(await pollDeviceCode(code({ expires_in: 0 }), none.deps)).toBe('expired');
    expect(none.polls).toEqual([]);
  });

  it('a failed poll is reported and polling goes on', async () => {
    const run = scripted([new Error('offline'), 'granted']);
    expect(await pollDeviceCode(code(), run.deps)).toBe('granted');
    expect(run.failures).toEqual([new Error('offline')]);
    expect(run.polls).toHaveLength(2);
  });

  it('a newer attempt ends the old loop, also while a poll is under way', async () => {
    let attempt = 1;
    const mine = 1;
    const before = scripted(['granted'], () => attempt === mine);
    attempt = 2;
    expect(await pollDeviceCode(code(), before.deps)).toBe('stopped');
    expect(before.polls).toEqual([]);

    attempt = 1;
    const during = scripted([], () => attempt === mine);
    during.deps.poll = () => {
      attempt = 2;
      return Promise.resolve('granted');
    };
    expect(await pollDeviceCode(code(), during.deps)).toBe('stopped');
  });
});

describe('the start answer', () => {
  it.each([
    [
      'all fields',
      {
        device_code: 'd',
        user_code: 'U',
        verification_uri_complete: 'https://x/c',
        expires_in: 900,
        interval: 5,
      },
      {
        device_code: 'd',
        user_code: 'U',
        verification_uri_complete: 'https://x/c',
        expires_in: 900,
        interval: 5,
      },
    ],
    [
      'no complete URI falls back to the plain one; bad numbers read as 0',
      {
        device_code: 'd',
        user_code: 'U',
        verification_uri: 'https://x',
        expires_in: -3,
        interval: 'x',
      },
      {
        device_code: 'd',
        user_code: 'U',
        verification_uri_complete: 'https://x',
        expires_in: 0,
        interval: 0,
      },
    ],
    ['no user code', { device_code: 'd' }, null],
    ['not an object', 'text', null],
  ])('%s', (_name, raw, expected) => {
    expect(readDeviceCode(raw)).toEqual(expected);
  });
});

describe('the reason a sign-in could not reach the service', () => {
  it.each([
    ['could not reach Tamsu: connection refused', 'connection refused'],
    ['Could not reach Tamsu:timed out', 'timed out'],
    ["could not read Tamsu's answer: cut short", "could not read Tamsu's answer: cut short"],
    ['not running in the desktop app', 'not running in the desktop app'],
  ])('%j is told as %j', (text, reason) => {
    expect(unreachableReason(text)).toBe(reason);
  });
});
