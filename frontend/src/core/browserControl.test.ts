import { describe, expect, it } from 'vitest';
import {
  ISOLATED_PROFILE,
  PRIVATE_BROWSER,
  PROFILE_WITH_ALLOWLIST,
  browserControlConfig,
  browserFormOf,
  type BrowserForm,
} from './browserControl';

const programs = {
  agentBrowser: '/opt/tamsu/agent-browser',
  browserProxy: '/opt/tamsu/tamsu',
  chrome: '/usr/bin/chromium',
  proxy: null,
};
const form = (partial: Partial<BrowserForm>): BrowserForm => ({
  browseAs: PRIVATE_BROWSER,
  tools: 'core',
  allowedDomains: '',
  headed: false,
  ...partial,
});

describe('browser control configuration', () => {
  it('refuses a Chrome profile together with allowed domains', () => {
    expect(
      browserControlConfig(
        form({ browseAs: '/home/ana/.config/chromium/Default', allowedDomains: 'example.org' }),
        programs,
      ),
    ).toEqual({ error: PROFILE_WITH_ALLOWLIST });
  });

  it.each([
    ['private browser', form({}), { proxy: null }, {}],
    [
      'isolated Chrome with a window, a proxy and domains',
      form({ browseAs: ISOLATED_PROFILE, headed: true, allowedDomains: ' a.org,\n\n *.b.org ,' }),
      { proxy: 'http://127.0.0.1:7890' },
      {
        AGENT_BROWSER_EXECUTABLE_PATH: '/usr/bin/chromium',
        AGENT_BROWSER_HEADED: 'true',
        AGENT_BROWSER_PROXY: 'http://127.0.0.1:7890',
        AGENT_BROWSER_ALLOWED_DOMAINS: 'a.org,*.b.org',
      },
    ],
    [
      'a profile',
      form({ browseAs: '/home/ana/.config/chromium/Default' }),
      { proxy: null },
      {
        AGENT_BROWSER_PROFILE: '/home/ana/.config/chromium/Default',
        AGENT_BROWSER_EXECUTABLE_PATH: '/usr/bin/chromium',
      },
    ],
  ])('%s', (_case, chosen, extra, environment) => {
    const built = browserControlConfig(chosen, { ...programs, ...extra });
    expect(built).toEqual({
      config: {
        type: 'local',
        enabled: true,
        command: [
          '/opt/tamsu/tamsu',
          '--browser-mcp',
          '/opt/tamsu/agent-browser',
          'mcp',
          '--tools',
          'core',
        ],
        environment: {
          AGENT_BROWSER_NAMESPACE: 'veyra-desktop',
          AGENT_BROWSER_IDLE_TIMEOUT_MS: '600000',
          ...environment,
        },
      },
    });
  });

  it.each([
    form({
      browseAs: ISOLATED_PROFILE,
      tools: 'all',
      allowedDomains: 'a.org\n*.b.org',
      headed: true,
    }),
    form({ browseAs: '/home/ana/.config/chromium/Work', tools: 'core,network' }),
    form({}),
  ])('shows the server it made as the same form: %j', (chosen) => {
    const built = browserControlConfig(chosen, programs);
    if (!('config' in built)) throw new Error(built.error);
    expect(browserFormOf(built.config)).toEqual(chosen);
  });

  it('has no form for a remote or missing server', () => {
    expect(browserFormOf({ type: 'remote', url: 'https://x.example' })).toBeNull();
    expect(browserFormOf(undefined)).toBeNull();
  });
});
