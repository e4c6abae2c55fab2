// The model settings against the real agent server: a default model that the runtime's public list
// no longer names is reported as retired, and the palette offers only the models still served.
// The public list is answered by the desktop bridge stand-in, as there is no internet here.
import { mkdir } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { startHarness, type Harness } from './harness';
import { startAgentServer, type AgentServer } from './realAgentServer';
import { pageErrors, picturesInBothThemes } from './pictures';

const fakeBridge = resolve(import.meta.dirname, '../../tests/fakes/scripted-desktop-bridge.js');

let harness: Harness;
let agent: AgentServer;

beforeAll(async () => {
  [harness, agent] = await Promise.all([
    startHarness(),
    startAgentServer({
      hosted: true,
      providers: { opencode: { name: 'OpenCode Zen', models: ['old-free', 'new-free'] } },
    }),
  ]);
  await mkdir(join(agent.root, 'work'), { recursive: true });
});

afterAll(async () => {
  await harness?.close();
  await agent?.stop();
});

it('names a default model its provider retired and offers only the served ones', async () => {
  const { page, errors } = await harness.openPage();
  await page.addInitScript({ path: fakeBridge });
  await page.addInitScript(
    ({ base, password, folder }) => {
      Object.assign(
        (window as unknown as { __fakeBridge: { answers: object } }).__fakeBridge.answers,
        {
          tamsu_status: { managed: true, signedIn: true, labName: 'Growth Lab' },
          start_runtime: base,
          runtime_password: password,
          runtime_started_at: 1,
          workspace_path: folder,
          workspace_base: folder,
          get_approval_mode: 'approve',
          list_projects: [],
          get_agent_models: {},
          get_agent_variants: {},
          zen_models: ['new-free'],
        },
      );
      localStorage.setItem('ruvo.onboarding.tour.v1', '1');
      localStorage.setItem('ruvo.theme.v2', 'system');
    },
    { base: agent.base, password: agent.password, folder: join(agent.root, 'work') },
  );
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto(`${harness.base}/settings/models`);
  const change = page.getByRole('button', { name: 'Change', exact: true });
  await change.waitFor({ timeout: 120_000 });
  // The conversation store keeps only the hosted provider; the default it would replace is set
  // here, as a configuration written before the provider dropped the model would hold it. The
  // catalogue's load sets the default as it ends, so it must have ended first.
  await page.waitForFunction(
    () =>
      (
        window as unknown as { __tamsuSessionStore: { getState(): { providers: unknown[] } } }
      ).__tamsuSessionStore.getState().providers.length > 0,
    undefined,
    { timeout: 120_000 },
  );
  await page.evaluate(() =>
    (
      window as unknown as { __tamsuSessionStore: { setState(state: object): void } }
    ).__tamsuSessionStore.setState({ defaultModel: 'opencode/old-free' }),
  );
  await change.click();
  await page
    .getByText(
      'Retired by its provider: opencode/old-free is no longer served and every turn will fail. Pick another model below.',
    )
    .waitFor();
  const offered = await page.locator('.model-palette__name').allTextContents();
  expect(offered).toContain('new-free');
  expect(offered).not.toContain('old-free');
  await picturesInBothThemes(page, 'settings-models-retired');
  expect(pageErrors(errors)).toEqual([]);
});
