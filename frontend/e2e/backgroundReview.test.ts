// The background review against the real agent server: a turn that writes a file is forked, the
// "reviewer" agent answers in the fork (the scripted model plays it from the agent's own prompt),
// and the findings land in the reviewed conversation and stay in its stored history.
import { afterAll, beforeAll, expect, it } from 'vitest';
import type { AgentEvent } from '../src/agent/agentConnection';
import { AgentServerClient } from '../src/agent/agentServerClient';
import { threadFromHistory } from '../src/agent/threadHistory';
import { createBackgroundReviewer } from '../src/stores/backgroundReviewer';
import type { ReviewPhase } from '../src/stores/backgroundReviews';
import { initialCatalogFields } from '../src/stores/catalog';
import { createConversations, initialConversationFields } from '../src/stores/conversations';
import type { SessionView } from '../src/stores/sessionFields';
import { startAgentServer, type AgentServer } from './realAgentServer';

const FINDINGS = {
  findings: [{ level: 'warn', title: 'The curve has no units', evidence: 'fit.py: plt.ylabel' }],
};
const REVIEWER_ANSWER = `Checked the fit.\n\`\`\`review\n${JSON.stringify(FINDINGS)}\n\`\`\``;

let server: AgentServer;

beforeAll(async () => {
  server = await startAgentServer({
    workspaceName: 'review',
    config: {
      permission: { edit: 'allow', bash: 'allow', read: 'allow' },
      agent: {
        reviewer: {
          description: 'Reviews finished work',
          mode: 'subagent',
          prompt: `You review work.\nANSWER: ${JSON.stringify(REVIEWER_ANSWER)}`,
        },
      },
    },
  });
});

afterAll(() => server?.stop());

async function until<T>(what: string, probe: () => T | undefined | false, limitMs = 90000) {
  const deadline = Date.now() + limitMs;
  for (;;) {
    const value = probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}\n${server.output()}`);
    await new Promise((done) => setTimeout(done, 100));
  }
}

it('puts the reviewer findings after the reviewed turn and keeps them in its history', async () => {
  const agent = new AgentServerClient({
    baseUrl: server.base,
    password: server.password,
    directory: server.workspace,
  });
  const view: { state: SessionView } = {
    state: {
      ...initialConversationFields(),
      ...initialCatalogFields(),
      status: 'ready',
      workspace: server.workspace,
      webWorkspace: null,
      switching: false,
      modelSwitching: false,
      runtimeStartedAt: 0,
      defaultModel: 'scripted/scripted',
      error: null,
    },
  };
  const get = () => view.state;
  const set = (changed: Partial<SessionView>) => (view.state = { ...view.state, ...changed });
  const lines: string[] = [];
  const conversations = createConversations({
    get,
    set,
    client: () => agent,
    mode: { desktop: false, browserMode: false },
    backend: {
      setWorkspace: () => Promise.resolve(server.workspace),
      kernelReset: () => Promise.resolve(),
      markSession: () => Promise.resolve(),
    },
    quietEvent: (event) =>
      reviewer.isRunningReview(event.sessionId) || reviewer.isResultEcho(event),
    isRunningReview: (sessionId) => reviewer.isRunningReview(sessionId),
    connectRetry: () => Promise.resolve(true),
    enterDraftFolder: () => Promise.resolve(),
    startDraftInCurrentWorkspace: () => {},
    showError: () => {},
    showSuccess: () => {},
    readFile: () => Promise.reject(new Error('no files here')),
    saveReasoningVariant: () => {},
    catalogLoading: () => null,
    saveChoices: () => {},
    log: (line) => lines.push(line),
    errorText: String,
    sleep: (ms) => new Promise((done) => setTimeout(done, ms)),
    now: () => Date.now(),
    text: {
      interrupted: 'Interrupted',
      done: 'Done',
      unfinished: 'Did not finish',
      sendFailed: (message) => `Send failed: ${message}`,
      loadFailed: (message) => `Failed to load messages: ${message}`,
      compactWhileRunning: 'Wait',
      compactFailed: 'Could not compress',
      compacted: 'Compressed',
      imagesUnsent: (names) => `Could not read ${names}`,
      deviceRevoked: 'Signed out',
      stopUnanswered: 'Stop not confirmed',
    },
  });
  const phases: Record<string, ReviewPhase> = {};
  const reviewer = createBackgroundReviewer({
    get,
    set,
    clientFor: conversations.clientFor,
    autoReviewOn: () => true,
    saveAutoReview: () => {},
    setPhase: (sessionId, phase) => {
      if (phase) phases[sessionId] = phase;
      else delete phases[sessionId];
    },
    rootOf: conversations.rootOf,
    log: (line) => lines.push(line),
    errorText: String,
    now: () => Date.now(),
    texts: () => ({ sessionTitle: 'Background review', noResult: 'none', incomplete: 'failed' }),
  });
  // The session store's order: drop ended reviews, note writes, apply, then the end-of-turn steps.
  const seen: AgentEvent[] = [];
  agent.onEvent((event) => {
    seen.push(event);
    if (event.sessionId !== '' && reviewer.isFinishedReview(event.sessionId)) return;
    reviewer.noteEvent(event);
    conversations.handleEvent(event);
    if (event.type === 'session.idle') reviewer.turnEnded(event.sessionId, true);
    if (event.type === 'error') reviewer.turnEnded(event.sessionId, false);
  });
  await agent.connect();
  set({ agents: await agent.listAgents() });

  const id = await agent.createSession('Fit the growth curve');
  await conversations.ops.refreshSessions();
  const calls = [{ name: 'write', args: { filePath: 'fit.py', content: 'print(1)\n' } }];
  await conversations.ops.sendPrompt(`Fit it.\nCALLS: ${JSON.stringify(calls)}`, id);

  const thread = await until('the review result in the conversation', () => {
    const current = view.state.threads[id];
    return current?.blocks.some((block) => block.kind === 'reviewer') && current;
  });

  // The result sits after the reviewed turn's answer; the fork is gone from the page's state.
  expect(thread.blocks.map((block) => block.kind)).toEqual([
    'user',
    'tool-call',
    'artifact',
    'agent',
    'status-line',
    'reviewer',
  ]);
  expect(thread.blocks.at(-1)).toEqual({ kind: 'reviewer', ...FINDINGS });
  const fork = /^auto-review (\S+) → /.exec(
    lines.find((line) => line.startsWith('auto-review')) ?? '',
  )?.[1];
  expect(fork, lines.join('\n')).toMatch(/^ses/);
  expect(view.state.threads[fork!]).toBeUndefined();
  expect(view.state.sessions.some((session) => session.id === fork)).toBe(false);
  expect(phases).toEqual({});

  // The fork was answered by the reviewer agent and is archived on the server.
  const forkMessages = await agent.getMessages(fork!);
  expect(forkMessages.at(-1)).toMatchObject({ role: 'assistant', agent: 'reviewer' });
  const archived = (await agent.querySessions({ archived: true })).sessions;
  expect(archived.find((session) => session.id === fork)?.archived).toEqual(expect.any(Number));

  // The stored result comes back as an update of the reviewed conversation, which does not run.
  await until('the echo of the stored result', () =>
    seen.some(
      (event) =>
        event.type === 'text.updated' && event.sessionId === id && reviewer.isResultEcho(event),
    ),
  );
  agent.close();
  expect(view.state.runningSessions[id]).toBeUndefined();
  expect(view.state.threads[id]!.blocks.filter((block) => block.kind === 'reviewer')).toHaveLength(
    1,
  );

  // Loaded again, the conversation shows the findings in the same place.
  const history = await agent.getMessages(id);
  const loaded = threadFromHistory(history, [], {
    interrupted: 'Interrupted',
    unfinished: 'Unfinished',
  });
  expect(loaded.blocks.filter((block) => block.kind === 'reviewer')).toEqual([
    { kind: 'reviewer', ...FINDINGS },
  ]);
});
