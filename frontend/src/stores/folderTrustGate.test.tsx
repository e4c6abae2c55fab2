// The desktop clients' gate on the folders the agent server loads besides the one a client names,
// against the scripted desktop bridge.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { runInThisContext } from 'node:vm';
import { beforeAll, beforeEach, expect, it, vi } from 'vitest';
import { FOLDER_NOT_TRUSTED } from '../core/folderTrust';

interface FakeBridge {
  answers: Record<string, unknown>;
  calls: { command: string; args: Record<string, unknown> }[];
}

let bridge: FakeBridge;
let page: Awaited<ReturnType<typeof loadPage>>;
let fingerprint = 'sha256:one';
/** What the bridge answers for a folder that holds nothing to trust. */
let nothing: Record<string, unknown> = {};
const theirs = () => ({
  ...nothing,
  trusted: false,
  programs: ['plugin .opencode/plugins/late.js'],
  fingerprint,
});

async function loadPage() {
  // The run mode is fixed when the modules load, so they load after the bridge is in place.
  vi.resetModules();
  const [gate, confirm, client, i18n] = await Promise.all([
    import('./folderTrustGate'),
    import('./confirm'),
    import('../agent/agentServerClient'),
    import('../testing/i18n'),
  ]);
  i18n.setupI18n('en');
  return { ...gate, ...confirm, ...client };
}

beforeAll(async () => {
  const script = readFileSync(resolve(process.cwd(), '../tests/fakes/scripted-desktop-bridge.js'));
  runInThisContext(script.toString());
  bridge = (window as unknown as { __fakeBridge: FakeBridge }).__fakeBridge;
  nothing = bridge.answers.folder_agent_trust as Record<string, unknown>;
  page = await loadPage();
});

beforeEach(() => {
  bridge.answers.stored_session_folder = ({ sessionId }: { sessionId: string }) =>
    sessionId.startsWith('theirs') ? '/dl/theirs' : '/w';
  bridge.answers.folder_agent_trust = ({ directory }: { directory: string }) =>
    directory === '/dl/theirs' ? theirs() : nothing;
  bridge.answers.folder_config_withheld = false;
});

function mainClient() {
  const sent: string[] = [];
  const fetchImpl = vi.fn((input: string | URL, init?: RequestInit) => {
    sent.push(`${init?.method ?? 'GET'} ${new URL(String(input)).pathname}`);
    return Promise.resolve(new Response('[]'));
  });
  const client = new page.AgentServerClient({
    baseUrl: 'http://127.0.0.1:4100',
    directory: '/w',
    loads: page.folderLoads,
    fetchImpl: fetchImpl as unknown as typeof fetch,
  });
  return { client, sent };
}

async function question(): Promise<string> {
  await vi.waitFor(() => expect(page.useConfirmStore.getState().request).not.toBeNull());
  return page.useConfirmStore.getState().request?.body ?? '';
}

it('asks about the folder a session is kept in before the server loads it, and a reload after', async () => {
  const { client, sent } = mainClient();
  await client.getMessages('mine');
  expect(sent).toEqual(['GET /session/mine/message']);

  const opened = client.getMessages('theirs-1');
  expect(await question()).toContain('/dl/theirs');
  page.useConfirmStore.getState().settle(false);
  await expect(opened).rejects.toThrow(FOLDER_NOT_TRUSTED);
  expect(sent).toEqual(['GET /session/mine/message']);

  // The settings screen's change reloads every folder the server loaded: the "no" holds.
  await expect(client.setDefaultModel('acme/one')).rejects.toThrow(FOLDER_NOT_TRUSTED);
  expect(page.useConfirmStore.getState().request).toBeNull();
  expect(sent).toEqual(['GET /session/mine/message']);

  // A plugin written there since is asked about again before the reload reads it.
  fingerprint = 'sha256:two';
  const changed = client.setDefaultModel('acme/one');
  expect(await question()).toContain('/dl/theirs');
  page.useConfirmStore.getState().settle(true);
  await changed;
  expect(
    bridge.calls.filter((call) => call.command === 'trust_folder').map((call) => call.args),
  ).toEqual([{ directory: '/dl/theirs', fingerprint: 'sha256:two' }]);
  expect(sent).toEqual(['GET /session/mine/message', 'PATCH /global/config']);
});

it('lets a server that withholds every folder serve an untrusted session, and asks meanwhile', async () => {
  fingerprint = 'sha256:three';
  bridge.answers.folder_config_withheld = true;
  const { client, sent } = mainClient();
  await client.getMessages('theirs-2');
  expect(sent).toEqual(['GET /session/theirs-2/message']);
  expect(await question()).toContain('/dl/theirs');
  page.useConfirmStore.getState().settle(false);
});
