import { describe, expect, it } from 'vitest';
import { hostDot, orderHosts } from '../../components/StatusBar/HostsItem';
import { shimHint, type ShimStatus } from './CliShimBlock';
import { machineState } from './MachineRow';
import { acpSnippet, readGatewayStatus } from './gatewayAnswer';

const t = (key: string, options?: Record<string, unknown>) =>
  `${key}${options ? JSON.stringify(options) : ''}`;

describe('a machine row', () => {
  it.each([
    ['while probing', 'loading', false, true, 'compute.checking'],
    [
      'signed in and reachable',
      { reachable: true, cores: 1 },
      true,
      true,
      'compute.signedIn · compute.cores{"count":1}',
    ],
    [
      'asking for a sign-in',
      { reachable: false, needs_sign_in: true },
      false,
      null,
      'compute.signInRequired',
    ],
    [
      'asking for a sign-in without connection sharing',
      { reachable: false, needs_sign_in: true },
      false,
      false,
      'compute.needsSharing',
    ],
    [
      'unreachable with a message',
      { reachable: false, message: 'timed out' },
      false,
      true,
      'timed out',
    ],
    ['unreachable without one', { reachable: false }, false, true, 'compute.unreachable'],
  ] as const)('%s', (_, probe, signedIn, sharing, text) =>
    expect(machineState(probe, signedIn, sharing, t)).toBe(text),
  );
});

describe('the hosts item', () => {
  it('lists connected hosts first, otherwise in the configuration order', () => {
    expect(orderHosts(['a', 'b', 'c', 'd'], new Set(['c', 'a']))).toEqual(['a', 'c', 'b', 'd']);
  });

  it.each([
    ['connected, not probed yet', undefined, true, 'ok'],
    ['not connected, not probed', undefined, false, 'idle'],
    ['connected, probe running', 'probing', true, 'ok'],
    ['probed reachable', { reachable: true }, false, 'ok'],
    ['probed unreachable though connected', { reachable: false }, true, 'error'],
  ] as const)('%s has the dot %s', (_, probe, connected, dot) =>
    expect(hostDot(probe, connected)).toBe(dot),
  );
});

describe('the terminal command', () => {
  const status = (fields: Partial<ShimStatus>): ShimStatus => ({
    binary: '/opt/tamsu/tamsu',
    shim: '/home/ana/.local/bin/vyd',
    installed: true,
    occupied: false,
    route: 'already-on-path',
    profile: null,
    pathHint: null,
    ...fields,
  });

  it.each([
    ['no binary', { binary: null, occupied: true }, 'cli.noBinary'],
    ['a foreign file', { occupied: true, installed: false }, 'cli.occupied'],
    ['not installed', { installed: false }, 'cli.notInstalled'],
    ['on the path', {}, 'cli.readyOnPath'],
    [
      'in a profile',
      { route: 'shell-profile', profile: '~/.zshrc' },
      'cli.readyProfile{"profile":"~/.zshrc"}',
    ],
    ['in the user path', { route: 'user-environment' }, 'cli.readyUserPath'],
    ['unreachable', { route: 'unreachable' }, 'cli.unreachable'],
  ] as const)('%s', (_, fields, text) => expect(shimHint(status(fields), t)).toBe(text));
});

describe('the gateway', () => {
  it('reads missing values as off, on this device only, with full access', () => {
    expect(readGatewayStatus({ enabled: true, mode: 'something' })).toEqual({
      enabled: true,
      lan: false,
      mode: 'full',
      port: null,
      configuredPort: null,
      token: '',
      loopbackUrl: null,
      lanUrl: null,
      settingsDamaged: false,
      movedFrom: null,
    });
    expect(readGatewayStatus(null).enabled).toBe(false);
  });

  it('passes on that the settings file was found damaged', () => {
    expect(readGatewayStatus({ mode: 'read-only', settingsDamaged: true })).toMatchObject({
      mode: 'read-only',
      settingsDamaged: true,
    });
    expect(readGatewayStatus({ settingsDamaged: 'yes' }).settingsDamaged).toBe(false);
  });

  it('writes the editor entry indented by two blanks, the token in its environment', () => {
    expect(acpSnippet('/opt/acp.mjs', 'http://127.0.0.1:4098', 'tok')).toBe(
      [
        '{',
        '  "agent_servers": {',
        '    "Tamsu": {',
        '      "command": "node",',
        '      "args": [',
        '        "/opt/acp.mjs",',
        '        "--url",',
        '        "http://127.0.0.1:4098"',
        '      ],',
        '      "env": {',
        '        "VEYRA_GATEWAY_TOKEN": "tok"',
        '      }',
        '    }',
        '  }',
        '}',
      ].join('\n'),
    );
  });
});
