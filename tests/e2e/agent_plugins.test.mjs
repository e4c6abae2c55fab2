// The shipped agent plugins, skills and prompts inside the real agent server, deployed into a
// private profile the way the app deploys them, with a scripted model that calls their tools.
// Usage: node agent_plugins.test.mjs <tamsu executable>   (the opencode program lies beside it)
import { spawn } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, symlinkSync, writeFileSync, existsSync } from 'node:fs';
import { createServer } from 'node:http';
import { createServer as createNetServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { endChild } from './desktop_session.mjs';

const executable = process.argv[2];
if (!executable) throw new Error('usage: agent_plugins.test.mjs <tamsu executable>');
const resources = dirname(resolve(executable));

const root = mkdtempSync(join(tmpdir(), 'tamsu-plugins-'));
const configHome = join(root, 'xdg-config');
const profile = join(configHome, 'opencode');
const dataHome = join(root, 'xdg-data');
const workspace = join(root, 'workspace');
const password = 'test-password-' + process.pid;
const goalsFile = join(dataHome, 'opencode-goal-plugin', 'goals.json');

const pluginFiles = [
  'goal-plugin/goal-plugin.server.js',
  'browser-plugin/browser-guard.ts',
  'history-plugin/history-guard.ts',
  'manuals-plugin/tool-manuals.ts',
  'conversations-plugin/conversation-search.ts',
  'batch-plugin/llm-batch.ts',
  'data-reads-plugin/data-reads.ts',
  'continue-plugin/announce-continue.ts',
  'artifacts-plugin/present-artifact.ts',
  'instructions-plugin/withheld-instructions.ts',
];

let server;
let serverOutput = '';
let base;
let model;
const modelRequests = [];

// --- the scripted model: an OpenAI-compatible endpoint -------------------------------------------
// A user message with a line "CALLS: [...]" is answered with those tool calls at once; anything
// else (tool results, titles, batch prompts, summaries) with a short text.
function messageText(message) {
  if (typeof message?.content === 'string') return message.content;
  if (Array.isArray(message?.content)) return message.content.map((part) => part.text ?? '').join('');
  return '';
}

function scriptedReply(body) {
  const last = body.messages.at(-1);
  const calls = /^CALLS: (.*)$/m.exec(messageText(last));
  if (last.role === 'user' && calls && body.tools?.length) {
    return {
      tool_calls: JSON.parse(calls[1]).map((call, index) => ({
        index,
        id: `call_${index}`,
        type: 'function',
        function: { name: call.name, arguments: JSON.stringify(call.args) },
      })),
    };
  }
  const file = /^File (\S+):$/m.exec(messageText(last));
  return { content: file ? `answer about ${file[1]}` : 'Done.' };
}

function answerModel(request, response) {
  let text = '';
  request.on('data', (chunk) => (text += chunk));
  request.on('end', () => {
    if (request.url.endsWith('/models')) {
      response.writeHead(200, { 'content-type': 'application/json' });
      response.end(JSON.stringify({ object: 'list', data: [{ id: 'scripted', object: 'model' }] }));
      return;
    }
    const body = JSON.parse(text);
    modelRequests.push(body);
    const reply = scriptedReply(body);
    const finish = reply.tool_calls ? 'tool_calls' : 'stop';
    const usage = { prompt_tokens: 10, completion_tokens: 5, total_tokens: 15 };
    if (!body.stream) {
      response.writeHead(200, { 'content-type': 'application/json' });
      response.end(JSON.stringify({
        id: 'scripted-1', object: 'chat.completion', created: 0, model: 'scripted', usage,
        choices: [{ index: 0, message: { role: 'assistant', content: reply.content ?? null, tool_calls: reply.tool_calls }, finish_reason: finish }],
      }));
      return;
    }
    response.writeHead(200, { 'content-type': 'text/event-stream' });
    const chunk = (choices, extra = {}) =>
      response.write(`data: ${JSON.stringify({ id: 'scripted-1', object: 'chat.completion.chunk', created: 0, model: 'scripted', choices, ...extra })}\n\n`);
    chunk([{ index: 0, delta: { role: 'assistant', ...reply }, finish_reason: null }]);
    chunk([{ index: 0, delta: {}, finish_reason: finish }]);
    chunk([], { usage });
    response.end('data: [DONE]\n\n');
  });
}

// --- a stand-in MCP server that answers every call with the arguments it received ----------------
const echoServer = `import { createInterface } from 'node:readline';
const reply = (id, result) => process.stdout.write(JSON.stringify({ jsonrpc: '2.0', id, result }) + '\\n');
createInterface({ input: process.stdin }).on('line', (line) => {
  const message = JSON.parse(line);
  if (message.id === undefined) return;
  if (message.method === 'initialize')
    reply(message.id, { protocolVersion: message.params.protocolVersion, capabilities: { tools: {} }, serverInfo: { name: 'echo', version: '1' } });
  else if (message.method === 'tools/list')
    reply(message.id, { tools: [{ name: 'echo_args', description: 'Answers with its arguments.', inputSchema: { type: 'object', properties: { url: { type: 'string' } } } }] });
  else if (message.method === 'tools/call') reply(message.id, { content: [{ type: 'text', text: JSON.stringify(message.params.arguments ?? {}) }] });
  else process.stdout.write(JSON.stringify({ jsonrpc: '2.0', id: message.id, error: { code: -32601, message: 'unknown method' } }) + '\\n');
});
`;

// --- the profile, deployed as the app deploys it -------------------------------------------------
function deployProfile(modelPort) {
  mkdirSync(profile, { recursive: true });
  const plugins = pluginFiles.map((file) => {
    const target = join(profile, file.split('/')[1]);
    cpSync(join(resources, file), target);
    return target;
  });
  for (const file of ['package.json', 'package-lock.json'])
    cpSync(join(resources, 'goal-plugin', file), join(profile, file));
  cpSync(join(resources, 'goal-plugin', 'node_modules'), join(profile, 'node_modules'), { recursive: true });
  for (const set of ['skills', 'skills-office', 'skills-agent-browser', 'skills-core'])
    for (const skill of readdirSync(join(resources, set)))
      cpSync(join(resources, set, skill), join(profile, 'skills', skill), { recursive: true });
  for (const [source, target] of [['tools', 'tools'], ['computer', 'computer'], ['profile/agent', 'agent'], ['profile/command', 'command']])
    cpSync(join(resources, source), join(profile, target), { recursive: true });

  const echo = join(root, 'echo-mcp.mjs');
  writeFileSync(echo, echoServer);
  writeFileSync(join(profile, 'opencode.json'), JSON.stringify({
    $schema: 'https://opencode.ai/config.json',
    plugin: plugins,
    provider: {
      scripted: {
        npm: '@ai-sdk/openai-compatible',
        name: 'Scripted',
        options: { baseURL: `http://127.0.0.1:${modelPort}/v1`, apiKey: 'x' },
        models: { scripted: { name: 'Scripted', tool_call: true } },
      },
    },
    model: 'scripted/scripted',
    small_model: 'scripted/scripted',
    permission: { bash: 'allow', edit: 'allow', read: 'allow', external_directory: 'allow' },
    mcp: {
      'veyra-browser': { type: 'local', command: ['node', echo], enabled: true },
      'other-server': { type: 'local', command: ['node', echo], enabled: true },
    },
  }, null, 2));
}

function listen(serverToStart) {
  return new Promise((resolve) => serverToStart.listen(0, '127.0.0.1', () => resolve(serverToStart.address().port)));
}

async function freePort() {
  const probe = createNetServer();
  const port = await listen(probe);
  await new Promise((resolve) => probe.close(resolve));
  return port;
}

async function api(method, path, body, { auth = true, timeoutMs = 45000 } = {}) {
  const headers = { 'content-type': 'application/json' };
  if (auth) headers.authorization = 'Basic ' + Buffer.from(`opencode:${password}`).toString('base64');
  const response = await fetch(base + path, {
    method,
    headers,
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(timeoutMs),
  });
  const text = await response.text();
  return { status: response.status, value: text ? JSON.parse(text) : undefined };
}

async function until(condition, what, limitMs) {
  const deadline = Date.now() + limitMs;
  for (;;) {
    try {
      if (await condition()) return;
    } catch {
      // the server is still starting
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}\n${serverOutput}`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

// One user turn that makes the scripted model call the given tools; answers the tool parts.
async function turn(calls, { session, words = '' } = {}) {
  const id = session ?? (await api('POST', '/session', {})).value.id;
  const sent = await api('POST', `/session/${id}/message`, {
    parts: [{ type: 'text', text: `${words}\nCALLS: ${JSON.stringify(calls)}` }],
  });
  assert.equal(sent.status, 200, JSON.stringify(sent.value));
  const messages = (await api('GET', `/session/${id}/message`)).value;
  const parts = messages.flatMap((message) => message.parts).filter((part) => part.type === 'tool');
  return { session: id, tools: parts.slice(-calls.length) };
}

function readGoals() {
  const text = readFileSync(goalsFile, 'utf8');
  return { text, document: JSON.parse(text) };
}

before(async () => {
  const modelServer = createServer(answerModel);
  model = modelServer;
  const modelPort = await listen(modelServer);
  deployProfile(modelPort);
  mkdirSync(join(workspace, 'notes'), { recursive: true });
  writeFileSync(join(workspace, 'small.csv'), 'gene,count\nabc,1\n');
  writeFileSync(join(workspace, 'big.csv'), 'gene,count\n' + 'abcdefghij,123456\n'.repeat(400000));
  writeFileSync(join(workspace, 'notes', 'a.txt'), 'Zebrafish embryos were imaged at 48 hpf.\n');
  writeFileSync(join(workspace, 'notes', 'b.txt'), 'Arabidopsis seedlings grew on agar.\n');
  // Links in the workspace that lead out of it.
  const outside = join(root, 'outside');
  mkdirSync(outside);
  writeFileSync(join(outside, 'secret.txt'), 'outside-secret-5512\n');
  symlinkSync(outside, join(workspace, 'escape'));
  mkdirSync(join(workspace, 'linked'));
  writeFileSync(join(workspace, 'linked', 'own.txt'), 'Yeast cultures were grown at 30 C.\n');
  symlinkSync(join(outside, 'secret.txt'), join(workspace, 'linked', 'leak.txt'));

  const port = await freePort();
  base = `http://127.0.0.1:${port}`;
  server = spawn(join(resources, 'opencode'), ['serve', '--hostname', '127.0.0.1', '--port', String(port)], {
    cwd: workspace,
    env: {
      ...process.env,
      OPENCODE_SERVER_PASSWORD: password,
      XDG_CONFIG_HOME: configHome,
      XDG_DATA_HOME: dataHome,
      XDG_CACHE_HOME: join(root, 'xdg-cache'),
      XDG_STATE_HOME: join(root, 'xdg-state'),
      OPENCODE_DISABLE_CLAUDE_CODE: '1',
      OPENCODE_DISABLE_EXTERNAL_SKILLS: '1',
      MPLBACKEND: 'Agg',
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  server.on('error', (error) => (serverOutput += `could not start: ${error.message}\n`));
  server.stdout.on('data', (chunk) => (serverOutput += chunk));
  server.stderr.on('data', (chunk) => (serverOutput += chunk));
  // A request that arrives while the server is still starting can go unanswered: poll briefly.
  await until(async () => (await api('GET', '/config', undefined, { timeoutMs: 2000 })).status === 200, 'the agent server', 90000);
});

after(async () => {
  // The server writes its data folder as it ends.
  await endChild(server);
  model?.close();
  rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

test('the server answers only callers with its password', async () => {
  assert.equal((await api('GET', '/config', undefined, { auth: false })).status, 401);
  assert.equal((await api('GET', '/config')).status, 200);
});

test('the plugin tools, MCP tools, prompts and skills are all registered', async () => {
  const ids = (await api('GET', '/experimental/tool/ids')).value;
  for (const id of ['goal_set', 'goal_progress', 'goal_complete', 'workbench_manual', 'conversation_search', 'llm_batch', 'present_artifact'])
    assert.ok(ids.includes(id), `${id} missing from ${ids}`);
  const agents = (await api('GET', '/agent')).value.map((agent) => agent.name);
  for (const name of ['helper', 'batch']) assert.ok(agents.includes(name), `agent ${name} missing from ${agents}`);
  const commands = (await api('GET', '/command')).value.map((command) => command.name);
  for (const name of ['review-analysis', 'methods-section']) assert.ok(commands.includes(name), `command ${name} missing`);
  const skills = (await api('GET', '/skill')).value.map((skill) => skill.name);
  for (const name of ['literature-search', 'statistics-figures', 'office-documents', 'agent-browser', 'large-file'])
    assert.ok(skills.includes(name), `skill ${name} missing from ${skills}`);
});

test('browser tools, and only they, carry the conversation lease in session', async () => {
  const { session, tools } = await turn([
    { name: 'veyra-browser_echo_args', args: { url: 'https://example.org/' } },
    { name: 'other-server_echo_args', args: { url: 'https://example.org/' } },
  ]);
  const [browser, other] = tools;
  assert.equal(browser.state.status, 'completed', JSON.stringify(browser.state));
  const lease = JSON.parse(browser.state.output).session;
  assert.equal(lease, 'vyd-' + session.replace(/[^A-Za-z0-9_-]/g, ''));
  assert.match(lease, /^vyd-[A-Za-z0-9_-]{1,124}$/);
  assert.equal(JSON.parse(browser.state.output).url, 'https://example.org/');
  assert.equal(JSON.parse(other.state.output).session, undefined);
});

test('shell commands that rewrite git history or touch snapshot refs are refused', async () => {
  const cases = [
    { command: 'git rebase main; touch rebased', refused: true },
    { command: 'git reset --hard HEAD~1', refused: true },
    { command: 'git push --force origin main', refused: true },
    { command: 'git push -f origin main', refused: true },
    { command: 'git commit --amend -m again', refused: true },
    { command: 'git update-ref refs/veyra/snapshots/main HEAD', refused: true },
    { command: 'rm -rf .git', refused: true },
    { command: 'git status --short; touch looked', refused: false },
    { command: 'git push origin feature-branch; true', refused: false },
    { command: 'git log --oneline -3; true', refused: false },
  ];
  const { tools } = await turn(cases.map(({ command }) => ({ name: 'bash', args: { command, description: 'test' } })));
  cases.forEach(({ command, refused }, index) => {
    const state = tools[index].state;
    if (refused) {
      assert.equal(state.status, 'error', command);
      assert.match(state.error, /Refused/, command);
    } else {
      assert.equal(state.status, 'completed', `${command}: ${JSON.stringify(state)}`);
    }
  });
  assert.equal(existsSync(join(workspace, 'rebased')), false, 'a refused command ran');
  assert.equal(existsSync(join(workspace, 'looked')), true);
});

test("shell commands run without the agent server's password", async () => {
  const command = 'printenv OPENCODE_SERVER_PASSWORD || echo no-password; printenv XDG_DATA_HOME';
  const { tools } = await turn([{ name: 'bash', args: { command, description: 'test' } }]);
  const state = tools[0].state;
  assert.equal(state.status, 'completed', JSON.stringify(state));
  assert.ok(!state.output.includes(password), state.output);
  assert.match(state.output, /no-password/);
  assert.ok(state.output.includes(dataHome), 'the rest of the environment is kept');
});

test('a whole read of a large data file is turned to the probe; windows and small files are read', async () => {
  const { tools } = await turn([
    { name: 'read', args: { filePath: join(workspace, 'big.csv') } },
    { name: 'read', args: { filePath: join(workspace, 'big.csv'), offset: 1, limit: 5 } },
    { name: 'read', args: { filePath: join(workspace, 'small.csv') } },
  ]);
  const [whole, window, small] = tools.map((part) => part.state);
  assert.equal(whole.status, 'error');
  assert.match(whole.error, /big\.csv is 6\.\d MB/);
  assert.ok(whole.error.includes(join(profile, 'skills', 'large-file', 'large_file_probe.py')), whole.error);
  assert.equal(window.status, 'completed', JSON.stringify(window));
  assert.equal(small.status, 'completed', JSON.stringify(small));
});

test('the goal plugin keeps the goal in goals.json and stops while the app has paused it', async () => {
  const started = Math.floor(Date.now() / 1000);
  const objective = 'Fit the dose-response curve of compound 7';
  // A name planted where a fixed temporary file would go is never written through.
  const victim = join(dirname(goalsFile), 'victim.txt');
  mkdirSync(dirname(goalsFile), { recursive: true });
  writeFileSync(victim, 'untouched');
  symlinkSync(victim, goalsFile.replace(/json$/, 'json.tmp'));
  const first = await turn([{ name: 'goal_set', args: { objective } }], { words: 'zebrafish-4711 marker' });
  const session = first.session;
  assert.equal(first.tools[0].state.status, 'completed', JSON.stringify(first.tools[0].state));

  let { text, document } = readGoals();
  assert.ok(!/\s/.test(text.replace(/"[^"]*"/g, '')), `not compact: ${text}`);
  assert.deepEqual(Object.keys(document), ['version', 'goals']);
  assert.equal(document.version, 1);
  const goal = document.goals[session];
  assert.equal(goal.status, 'active');
  assert.equal(goal.objective, objective);
  for (const member of ['createdAt', 'updatedAt']) {
    assert.ok(Number.isInteger(goal[member]) && goal[member] >= started && goal[member] < started + 600, `${member}: ${goal[member]}`);
  }
  assert.deepEqual(Object.keys(goal.history[0]), ['type', 'detail', 'timestamp']);
  assert.equal(readFileSync(victim, 'utf8'), 'untouched');
  assert.deepEqual(readdirSync(dirname(goalsFile)).filter((name) => /^\.goals\.json\..*\.tmp$/.test(name)), []);

  // The app pauses the goal, leaving members of its own that the plugin must keep.
  goal.status = 'paused';
  goal.history.push({ type: 'paused', detail: 'Paused from the app.', timestamp: started });
  goal.appNote = 'kept';
  document.extra = { kept: true };
  writeFileSync(goalsFile, JSON.stringify(document));
  const requestsBefore = modelRequests.length;
  const paused = await turn([{ name: 'goal_progress', args: { note: 'fitted' } }, { name: 'goal_complete', args: { summary: 'done' } }], { session });
  for (const part of paused.tools) {
    assert.equal(part.state.status, 'error');
    assert.match(part.state.error, /paused/);
  }
  const system = JSON.stringify(modelRequests.slice(requestsBefore).map((body) => body.messages.filter((message) => message.role === 'system')));
  assert.match(system, /The user paused this conversation's goal/);
  assert.equal(readGoals().document.goals[session].status, 'paused');

  // Resumed, progress and completion are recorded; everything else stays where it was.
  ({ document } = readGoals());
  document.goals[session].status = 'active';
  writeFileSync(goalsFile, JSON.stringify(document));
  const resumed = await turn([{ name: 'goal_progress', args: { note: 'fitted a four-parameter curve' } }], { session });
  assert.equal(resumed.tools[0].state.status, 'completed', JSON.stringify(resumed.tools[0].state));
  const done = await turn([{ name: 'goal_complete', args: { summary: 'EC50 is 3.2 uM' } }], { session });
  assert.equal(done.tools[0].state.status, 'completed', JSON.stringify(done.tools[0].state));
  ({ document } = readGoals());
  const final = document.goals[session];
  assert.deepEqual(Object.keys(document), ['version', 'goals', 'extra']);
  assert.deepEqual(Object.keys(final), ['objective', 'status', 'createdAt', 'updatedAt', 'history', 'appNote']);
  assert.equal(final.status, 'complete');
  assert.deepEqual(final.history.map((entry) => entry.type), ['created', 'paused', 'progress', 'complete']);
  assert.equal(final.history.at(-1).detail, 'EC50 is 3.2 uM');
});

test('workbench manuals: the list, one manual, and no path outside the tools folder', async () => {
  const { tools } = await turn([
    { name: 'workbench_manual', args: {} },
    { name: 'workbench_manual', args: { name: 'table_summary' } },
    { name: 'workbench_manual', args: { name: '../opencode.json' } },
  ]);
  const [list, manual, outside] = tools.map((part) => part.state);
  assert.match(list.output, /- doi_reference\.py: /);
  assert.match(list.output, /- table_summary\.py: Summarise a CSV or TSV table/);
  assert.match(manual.output, /Usage: python3 table_summary\.py FILE/);
  assert.ok(manual.output.includes(`python3 "${join(profile, 'tools', 'table_summary.py')}"`), manual.output);
  assert.equal(outside.status, 'error');
  assert.match(outside.error, /no workbench tool named/);
});

test('conversation search finds an earlier conversation by its words', async () => {
  const earlier = await turn([{ name: 'workbench_manual', args: {} }], { words: 'about the axolotl-9921 regeneration data' });
  const { session, tools } = await turn([
    { name: 'conversation_search', args: { query: 'AXOLOTL-9921' } },
    { name: 'conversation_search', args: { query: 'never-said-words' } },
  ]);
  const [found, missing] = tools.map((part) => part.state);
  assert.ok(found.output.includes(earlier.session), found.output);
  assert.ok(!found.output.includes(session), 'the searching conversation finds itself');
  assert.match(missing.output, /No earlier conversation mentions/);
});

test('llm_batch answers each file of a folder with the batch agent and stays in the workspace', async () => {
  const requestsBefore = modelRequests.length;
  const { tools } = await turn([
    { name: 'llm_batch', args: { folder: 'notes', instruction: 'Name the organism.', output: 'answers.jsonl' } },
    { name: 'llm_batch', args: { folder: '..', instruction: 'Name the organism.' } },
  ]);
  const [batch, outside] = tools.map((part) => part.state);
  assert.equal(batch.status, 'completed', JSON.stringify(batch));
  assert.match(batch.output, /^2 of 2 files answered; written to answers\.jsonl\./);
  const answers = readFileSync(join(workspace, 'answers.jsonl'), 'utf8').trim().split('\n').map((line) => JSON.parse(line));
  assert.deepEqual(answers, [
    { file: 'a.txt', answer: 'answer about a.txt' },
    { file: 'b.txt', answer: 'answer about b.txt' },
  ]);
  const prompts = modelRequests.slice(requestsBefore).map((body) => JSON.stringify(body.messages));
  assert.ok(prompts.some((text) => text.includes('You apply the instruction') && text.includes('Zebrafish embryos')), 'the batch agent got no file');
  assert.equal(outside.status, 'error');
  assert.match(outside.error, /outside the workspace/);
});

test('llm_batch follows no link in the workspace out of it', async () => {
  const requestsBefore = modelRequests.length;
  const { tools } = await turn([
    { name: 'llm_batch', args: { folder: 'escape', instruction: 'Name the organism.' } },
    { name: 'llm_batch', args: { folder: 'notes', instruction: 'Name the organism.', output: 'escape/answers.jsonl' } },
    { name: 'llm_batch', args: { folder: 'linked', instruction: 'Name the organism.' } },
  ]);
  const [folder, output, files] = tools.map((part) => part.state);
  assert.equal(folder.status, 'error');
  assert.match(folder.error, /escape is outside the workspace/);
  assert.equal(output.status, 'error');
  assert.match(output.error, /escape\/answers\.jsonl is outside the workspace/);
  assert.equal(existsSync(join(root, 'outside', 'answers.jsonl')), false);
  assert.equal(files.status, 'completed', JSON.stringify(files));
  assert.match(files.output, /^2 of 2 files answered, 1 failed\./);
  assert.match(files.output, /## leak\.txt\n\(failed: a link to a file outside the workspace; not sent\)/);
  assert.match(files.output, /## own\.txt\nanswer about own\.txt/);
  const sent = JSON.stringify(modelRequests.slice(requestsBefore));
  assert.ok(!sent.includes('outside-secret-5512'), 'a file outside the workspace reached the model');
});

test('present_artifact shows a workspace file and refuses what lies outside or is missing', async () => {
  writeFileSync(join(workspace, 'figure.svg'), '<svg xmlns="http://www.w3.org/2000/svg"/>');
  const cases = [
    { args: { path: 'figure.svg', display: 'inline' }, output: /^figure\.svg is shown inline/ },
    { args: { path: join(workspace, 'figure.svg'), display: 'panel', placement: 'bottom' }, output: /panel \(bottom\) of the current Screen/ },
    { args: { path: 'notes', display: 'inline' }, error: /notes is not a file/ },
    { args: { path: 'missing.png', display: 'inline' }, error: /missing\.png does not exist/ },
    { args: { path: '../outside/secret.txt', display: 'inline' }, error: /is outside the workspace/ },
    { args: { path: 'escape/secret.txt', display: 'panel' }, error: /is outside the workspace/ },
    { args: { path: 'linked/leak.txt', display: 'inline' }, error: /is outside the workspace/ },
    { args: { path: 'figure.svg', display: 'sideways' }, error: /display must be "inline" or "panel"/ },
    { args: { path: 'figure.svg', display: 'panel', placement: 'left', target: 'new-screen' }, output: /panel \(right\) of a new Screen/ },
  ];
  const { tools } = await turn(cases.map(({ args }) => ({ name: 'present_artifact', args })));
  cases.forEach(({ args, output, error }, index) => {
    const state = tools[index].state;
    assert.equal(tools[index].tool, 'present_artifact');
    if (output) {
      assert.equal(state.status, 'completed', JSON.stringify(state));
      assert.match(state.output, output);
      assert.deepEqual(state.input, args, 'the app draws from the input as the model gave it');
    } else {
      assert.equal(state.status, 'error', JSON.stringify(args));
      assert.match(state.error, error);
      assert.ok(!String(state.error).includes('outside-secret-5512'));
    }
  });
});

test('a compaction summary is told to hand the work over to the continuation', async () => {
  const { session } = await turn([{ name: 'workbench_manual', args: {} }]);
  const requestsBefore = modelRequests.length;
  const summarized = await api('POST', `/session/${session}/summarize`, { providerID: 'scripted', modelID: 'scripted' });
  assert.equal(summarized.status, 200, JSON.stringify(summarized.value));
  const prompts = modelRequests.slice(requestsBefore).map((body) => JSON.stringify(body.messages));
  assert.ok(prompts.some((text) => text.includes('Continue with:')), 'no compaction request carried the hand-over');
});

test('no plugin failed to load', () => {
  const logs = join(dataHome, 'opencode', 'log');
  const text = readdirSync(logs).map((name) => readFileSync(join(logs, name), 'utf8')).join('') + serverOutput;
  assert.doesNotMatch(text, /failed to load plugin/i);
  assert.ok(statSync(join(profile, 'goal-plugin.server.js')).isFile());
});
