import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import {
  agentBrowserProfiles,
  closeAgentBrowser,
  detectChrome,
  detectUserBrowser,
  removeConfigEntry,
  setupBrowserChrome,
} from '../../bridge/commands';
import { runMode } from '../../bridge/runMode';
import { fileName } from '../../core/viewerLink';
import {
  BROWSER_SERVER,
  DEFAULT_BROWSER_FORM,
  ISOLATED_PROFILE,
  PRIVATE_BROWSER,
  browserFormOf,
  browserName,
  type BrowserForm,
  type ToolSet,
} from '../../core/browserControl';
import { useConnectorSetupStore } from '../../stores/connectorSetup';
import { useSessionStore } from '../../stores/session';
import { showSuccessToast } from '../../stores/toasts';
import { Button } from '../../ui/Button/Button';
import { Spinner } from '../../ui/Spinner/Spinner';
import { SettingsBlock, SettingsRow, Switch } from './SettingsBlocks';
import { StatusDot } from './StatusDot';
import { useAgentServers } from './useAgentServers';
import { useConfigChange } from './useConfigChange';

interface Profile {
  name: string;
  directory: string;
}

interface Chrome {
  path: string;
  kind: string;
}

function profilesOf(raw: unknown[]): Profile[] {
  return raw.flatMap((entry) => {
    const record = entry as { name?: unknown; directory?: unknown } | null;
    return typeof record?.name === 'string' && typeof record.directory === 'string'
      ? [{ name: record.name, directory: record.directory }]
      : [];
  });
}

function chromeOf(raw: unknown): Chrome | null {
  const record = raw as { path?: unknown; kind?: unknown } | null;
  return typeof record?.path === 'string' && typeof record.kind === 'string'
    ? { path: record.path, kind: record.kind }
    : null;
}

const TOOL_LABELS: Record<ToolSet, string> = {
  core: 'browser.tools.core',
  'core,network': 'browser.tools.network',
  all: 'browser.tools.all',
};

export default function BrowserSection() {
  const { t } = useTranslation('settings');
  const { ready, servers } = useAgentServers();
  const generation = useConnectorSetupStore((state) => state.generation);
  const [profiles, setProfiles] = useState<Profile[]>([]);
  const [chrome, setChrome] = useState<Chrome | null>(null);
  const [form, setForm] = useState<BrowserForm>(DEFAULT_BROWSER_FORM);
  const configured = servers.find((server) => server.name === BROWSER_SERVER);

  useEffect(() => {
    if (!ready) return;
    let current = true;
    void Promise.all([agentBrowserProfiles(), detectChrome()]).then(([listed, detected]) => {
      if (!current) return;
      const found = chromeOf(detected);
      setProfiles(profilesOf(listed));
      setChrome(found);
      if (!found) setForm((known) => ({ ...known, browseAs: PRIVATE_BROWSER }));
    });
    return () => {
      current = false;
    };
  }, [ready, generation]);

  // A configured server is shown as the form that made it, each time it is read again.
  const [shownConfig, setShownConfig] = useState<unknown>(null);
  if (configured && configured.config !== shownConfig) {
    setShownConfig(configured.config);
    const shown = browserFormOf(configured.config);
    if (shown) setForm(shown);
  }

  if (!ready)
    return (
      <div className="settings-section">
        <SettingsBlock title={t('browser.title')} hint={t('browser.hint')}>
          <p className="settings-muted">{t('mcp.connect')}</p>
        </SettingsBlock>
      </div>
    );

  return (
    <div className="settings-section">
      <BrowserBlock
        form={form}
        setForm={setForm}
        profiles={profiles}
        chrome={chrome}
        setChrome={setChrome}
        enabled={!!configured}
      />
      {runMode.desktopApp && <UserBrowserBlock />}
    </div>
  );
}

function BrowserBlock({
  form,
  setForm,
  profiles,
  chrome,
  setChrome,
  enabled,
}: {
  form: BrowserForm;
  setForm: (form: BrowserForm) => void;
  profiles: Profile[];
  chrome: Chrome | null;
  setChrome: (chrome: Chrome | null) => void;
  enabled: boolean;
}) {
  const { t } = useTranslation('settings');
  const { busy, change } = useConfigChange();
  const browserBusy = useConnectorSetupStore((state) => state.browserBusy);
  const line = useConnectorSetupStore((state) => state.line);
  const update = (partial: Partial<BrowserForm>) => setForm({ ...form, ...partial });
  const chosenProfile = profiles.find((profile) => profile.directory === form.browseAs);

  let hint: string;
  if (form.browseAs === PRIVATE_BROWSER) hint = t('browser.browseAs.privateHint');
  else if (form.browseAs === ISOLATED_PROFILE) hint = t('browser.browseAs.isolatedHint');
  else hint = t('browser.browseAs.profileHint', { name: chosenProfile?.name ?? form.browseAs });
  const using = chrome
    ? `${t('browser.using')}: ${browserName(chrome.kind)}`
    : t('browser.noChrome');

  const download = () =>
    change(t('browser.downloadFailed'), async () => {
      await setupBrowserChrome();
      setChrome(chromeOf(await detectChrome()));
      showSuccessToast(t('browser.downloaded'));
    });
  const disable = () =>
    change(t('mcp.removeFailed'), async () => {
      await closeAgentBrowser();
      await removeConfigEntry('mcp', BROWSER_SERVER);
      await useSessionStore.getState().connectRetry();
      showSuccessToast(t('mcp.removed', { name: t('browser.control') }));
    });

  return (
    <SettingsBlock title={t('browser.title')} hint={t('browser.hint')}>
      <SettingsRow
        title={t('browser.browseAs.title')}
        hint={
          <>
            <span className="settings-block-line">{hint}</span>
            <span className="settings-block-line">{using}</span>
          </>
        }
      >
        <select
          className="settings-select settings-select--wide"
          aria-label={t('browser.browseAs.title')}
          value={form.browseAs}
          onChange={(event) => update({ browseAs: event.target.value })}
        >
          {chrome && <option value={ISOLATED_PROFILE}>{t('browser.browseAs.isolated')}</option>}
          {chrome &&
            profiles.map((profile) => (
              <option key={profile.directory} value={profile.directory}>
                {`${profile.name} · ${profile.directory}`}
              </option>
            ))}
          <option value={PRIVATE_BROWSER}>{t('browser.browseAs.private')}</option>
        </select>
        {form.browseAs === PRIVATE_BROWSER && (
          <Button size="sm" disabled={busy || browserBusy} onClick={() => void download()}>
            {t('browser.download')}
          </Button>
        )}
      </SettingsRow>
      <SettingsRow title={t('browser.tools.title')}>
        <select
          className="settings-select settings-select--wide"
          aria-label={t('browser.tools.title')}
          value={form.tools}
          onChange={(event) => update({ tools: event.target.value as ToolSet })}
        >
          {(Object.keys(TOOL_LABELS) as ToolSet[]).map((set) => (
            <option key={set} value={set}>
              {t(TOOL_LABELS[set])}
            </option>
          ))}
        </select>
      </SettingsRow>
      <SettingsRow title={t('browser.domains.title')} hint={t('browser.domains.hint')} />
      <div className="settings-subrow">
        <textarea
          className="settings-textarea settings-mono"
          rows={3}
          aria-label={t('browser.domains.title')}
          placeholder={'example.org\n*.example.org'}
          value={form.allowedDomains}
          spellCheck={false}
          onChange={(event) => update({ allowedDomains: event.target.value })}
        />
      </div>
      <SettingsRow title={t('browser.headed')}>
        <Switch
          checked={form.headed}
          label={t('browser.headed')}
          onChange={(headed) => update({ headed })}
        />
      </SettingsRow>
      <div className="settings-footer">
        <span className="settings-inline" data-testid="browser-state">
          <StatusDot tone={enabled ? 'ok' : 'muted'} />
          {enabled ? t('browser.enabled') : t('browser.notEnabled')}
        </span>
        {browserBusy && line && (
          <span className="settings-progress" role="status">
            <Spinner />
            {line}
          </span>
        )}
        <span className="settings-footer__actions">
          {enabled && (
            <Button
              size="sm"
              variant="ghost"
              disabled={busy || browserBusy}
              onClick={() => void disable()}
            >
              {t('browser.disable')}
            </Button>
          )}
          <Button
            size="sm"
            variant="primary"
            disabled={busy || browserBusy}
            onClick={() => void useConnectorSetupStore.getState().enableBrowser(form)}
          >
            {browserBusy && <Spinner />}
            {browserBusy ? t('mcp.settingUp') : enabled ? t('browser.apply') : t('browser.enable')}
          </Button>
        </span>
      </div>
    </SettingsBlock>
  );
}

function UserBrowserBlock() {
  const { t } = useTranslation('settings');
  const [browser, setBrowser] = useState<{ appPath: string; command: string | null } | null>(null);
  useEffect(() => {
    let current = true;
    void detectUserBrowser()
      .then((raw) => {
        const record = raw as { appPath?: unknown; command?: unknown } | null;
        if (!current || typeof record?.appPath !== 'string') return;
        setBrowser({
          appPath: record.appPath,
          command: typeof record.command === 'string' ? record.command : null,
        });
      })
      .catch(() => undefined);
    return () => {
      current = false;
    };
  }, []);
  if (!browser) return null;
  return (
    <SettingsBlock title={t('userBrowser.title')} hint={t('userBrowser.tradeoff')}>
      <SettingsRow
        title={fileName(browser.appPath)}
        hint={browser.command ? t('userBrowser.cliReachable') : t('userBrowser.cliMissing')}
      >
        <span className="settings-path">{browser.command ?? browser.appPath}</span>
      </SettingsRow>
    </SettingsBlock>
  );
}
