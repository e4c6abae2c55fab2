// The real agent server for browser tests, as the back end runs it (loopback, a password, its own
// profile), with the scripted model standing in for the hosted one.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const repository = resolve(import.meta.dirname, '../..');
const opencode = join(repository, 'tools/opencode/node_modules/.bin/opencode');
const scriptedModel = join(repository, 'tests/fakes/scripted-model.mjs');

export interface AgentServer {
  base: string;
  password: string;
  root: string;
  /** The folder the server and the model run in. */
  workspace: string;
  /** What the server has written so far, for failure messages. */
  output(): string;
  stop(): Promise<void>;
}

async function freePort(): Promise<number> {
  const probe = createServer();
  await new Promise<void>((done) => probe.listen(0, '127.0.0.1', done));
  const address = probe.address();
  await new Promise((done) => probe.close(done));
  if (!address || typeof address === 'string') throw new Error('no port');
  return address.port;
}

export interface AgentServerOptions {
  /** The working folder's name under the server's own temporary root. */
  workspaceName?: string;
  /** Settings added to the server's configuration, such as the permissions it asks for. */
  config?: object;
  /**
   * Configured as the back end configures it for a signed-in computer: the maker's hosted
   * provider "tamsu" (served here by the scripted model) with its model as the default.
   */
  hosted?: boolean;
  /** Providers of the user's own configuration beside the scripted one, served by the scripted model. */
  providers?: Record<string, { name: string; models: string[] }>;
}

export async function startAgentServer(options: AgentServerOptions = {}): Promise<AgentServer> {
  if (!existsSync(opencode)) throw new Error(`${opencode} is missing: run scripts/setup-deps.sh`);
  const root = mkdtempSync(join(tmpdir(), 'tamsu-agent-server-'));
  const workspace = options.workspaceName ? join(root, options.workspaceName) : root;
  mkdirSync(workspace, { recursive: true });
  const children: ChildProcess[] = [];
  const start = (program: string, args: string[], env: NodeJS.ProcessEnv = {}) => {
    // Every child has a time limit, whatever becomes of this test run.
    const child = spawn('timeout', ['-k', '5', '900', program, ...args], {
      cwd: workspace,
      env: { ...process.env, ...env },
      // The scripted model ends when its standard input closes: keep it open while it runs.
      stdio: ['pipe', 'pipe', 'pipe'],
    });
    children.push(child);
    return child;
  };
  const model = start('node', [scriptedModel]);
  const modelPort = await new Promise<number>((done, fail) => {
    model.stdout?.on('data', (chunk: Buffer) => {
      const port = /listening (\d+)/.exec(chunk.toString());
      if (port) done(Number(port[1]));
    });
    model.on('exit', () => fail(new Error('the scripted model ended')));
  });
  const profile = join(root, 'xdg-config', 'opencode');
  mkdirSync(profile, { recursive: true });
  writeFileSync(
    join(profile, 'opencode.json'),
    JSON.stringify({
      provider: {
        scripted: {
          npm: '@ai-sdk/openai-compatible',
          name: 'Scripted',
          options: { baseURL: `http://127.0.0.1:${modelPort}/v1`, apiKey: 'x' },
          models: { scripted: { name: 'Scripted', tool_call: true } },
        },
        ...Object.fromEntries(
          Object.entries(options.providers ?? {}).map(([id, { name, models }]) => [
            id,
            {
              npm: '@ai-sdk/openai-compatible',
              name,
              options: { baseURL: `http://127.0.0.1:${modelPort}/v1`, apiKey: 'x' },
              models: Object.fromEntries(
                models.map((model) => [model, { name: model, tool_call: true }]),
              ),
            },
          ]),
        ),
        ...(options.hosted && {
          tamsu: {
            npm: '@ai-sdk/openai-compatible',
            name: 'Tamsu',
            options: { baseURL: `http://127.0.0.1:${modelPort}/v1`, apiKey: 'x' },
            models: { tamsu: { name: 'Tamsu', tool_call: true } },
          },
        }),
      },
      model: options.hosted ? 'tamsu/tamsu' : 'scripted/scripted',
      small_model: options.hosted ? 'tamsu/tamsu' : 'scripted/scripted',
      ...options.config,
    }),
  );
  const password = `pw-${process.pid}`;
  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  let output = '';
  const server = start(opencode, ['serve', '--hostname', '127.0.0.1', '--port', String(port)], {
    OPENCODE_SERVER_PASSWORD: password,
    XDG_CONFIG_HOME: join(root, 'xdg-config'),
    XDG_DATA_HOME: join(root, 'xdg-data'),
    XDG_CACHE_HOME: join(root, 'xdg-cache'),
    XDG_STATE_HOME: join(root, 'xdg-state'),
    OPENCODE_DISABLE_CLAUDE_CODE: '1',
    OPENCODE_DISABLE_EXTERNAL_SKILLS: '1',
  });
  server.stdout?.on('data', (chunk: Buffer) => (output += chunk.toString()));
  server.stderr?.on('data', (chunk: Buffer) => (output += chunk.toString()));
  const authorization = `Basic ${Buffer.from(`opencode:${password}`).toString('base64')}`;
  const deadline = Date.now() + 300_000;
  for (;;) {
    const ok = await fetch(`${base}/config`, {
      headers: { Authorization: authorization },
      signal: AbortSignal.timeout(2000),
    }).then(
      (response) => response.ok,
      () => false,
    );
    if (ok) break;
    if (Date.now() > deadline) throw new Error(`the agent server did not start\n${output}`);
    await new Promise((done) => setTimeout(done, 250));
  }
  return {
    base,
    password,
    root,
    workspace,
    output: () => output,
    async stop() {
      const ended = children.map(
        (child) =>
          new Promise<void>((done) => {
            if (child.exitCode !== null || child.signalCode !== null) done();
            else child.once('exit', () => done());
          }),
      );
      for (const child of children) child.kill();
      await Promise.all(ended);
      rmSync(root, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
    },
  };
}
