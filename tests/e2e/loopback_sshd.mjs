// A real OpenSSH server on a free loopback port for the window tests, with host and client keys
// of its own. The hosts go into the test home's ~/.ssh/config, which the application lists; ssh
// itself reads the passwd entry's home, so an `ssh` on the PATH hands it that file with -F.
import { execFileSync, spawn } from 'node:child_process';
import { chmodSync, copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createConnection } from 'node:net';
import { userInfo } from 'node:os';
import { join } from 'node:path';
import { until } from './desktop_session.mjs';
import { freePort } from './webdriver_client.mjs';

const makeKey = (file) => execFileSync('ssh-keygen', ['-q', '-t', 'ed25519', '-N', '', '-f', file]);

const listening = (port) =>
  new Promise((resolve) => {
    const socket = createConnection({ host: '127.0.0.1', port });
    socket.on('connect', () => {
      socket.end();
      resolve(true);
    });
    socket.on('error', () => resolve(false));
  });

/**
 * Starts sshd in `folder`; `hosts` maps each host name of the user's configuration to its kind:
 * "known" (its host key is trusted) or "stranger" (its host key is not known yet). The remote
 * shell runs with `remotePath` and `remoteVariables`. Answers {port, bin, stop}: `bin` holds the
 * `ssh` to put first on the application's PATH.
 */
export async function startLoopbackSshd({ folder, home, hosts, remotePath, remoteVariables = {} }) {
  mkdirSync(join(folder, 'remote-home'), { recursive: true });
  for (const name of ['host_key', 'client_key']) makeKey(join(folder, name));
  copyFileSync(join(folder, 'client_key.pub'), join(folder, 'authorized_keys'));
  const port = await freePort();
  const environment = Object.entries({ HOME: join(folder, 'remote-home'), PATH: remotePath, ...remoteVariables })
    .map(([name, value]) => `${name}=${value}`)
    .join(' ');
  writeFileSync(
    join(folder, 'sshd_config'),
    `Port ${port}\nListenAddress 127.0.0.1\nHostKey ${join(folder, 'host_key')}\n` +
      `AuthorizedKeysFile ${join(folder, 'authorized_keys')}\nPidFile none\nStrictModes no\nUsePAM no\n` +
      'PasswordAuthentication no\nKbdInteractiveAuthentication no\nPermitRootLogin prohibit-password\n' +
      `SetEnv ${environment}\n`,
  );
  writeFileSync(
    join(folder, 'known_hosts'),
    `[127.0.0.1]:${port} ${readFileSync(join(folder, 'host_key.pub'), 'utf8')}`,
  );
  writeFileSync(join(folder, 'empty_known_hosts'), '');
  // sshd started as root wants the privilege separation folder that the distribution makes at boot.
  if (process.getuid() === 0) mkdirSync('/run/sshd', { recursive: true });
  const server = spawn('/usr/sbin/sshd', ['-D', '-e', '-f', join(folder, 'sshd_config')], {
    stdio: ['ignore', 'ignore', 'ignore'],
  });
  await until(() => listening(port), 'sshd on loopback', 120000);

  const config = Object.entries(hosts)
    .map(
      ([name, kind]) =>
        `Host ${name}\n  HostName 127.0.0.1\n  Port ${port}\n  User ${userInfo().username}\n` +
        `  IdentityFile ${join(folder, 'client_key')}\n  IdentitiesOnly yes\n  GlobalKnownHostsFile /dev/null\n` +
        `  UserKnownHostsFile ${join(folder, kind === 'known' ? 'known_hosts' : 'empty_known_hosts')}\n` +
        '  PasswordAuthentication no\n  LogLevel ERROR\n',
    )
    .join('');
  mkdirSync(join(home, '.ssh'), { recursive: true, mode: 0o700 });
  writeFileSync(join(home, '.ssh', 'config'), config, { mode: 0o600 });
  const bin = join(folder, 'bin');
  mkdirSync(bin, { recursive: true });
  writeFileSync(join(bin, 'ssh'), `#!/bin/sh\nexec /usr/bin/ssh -F '${join(home, '.ssh', 'config')}' "$@"\n`);
  chmodSync(join(bin, 'ssh'), 0o755);
  return { port, bin, stop: () => server.kill() };
}
