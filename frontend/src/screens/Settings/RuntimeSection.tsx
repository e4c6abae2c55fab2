import { useCallback, useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { getMirrorSetting, getProxySetting, setMirrorSetting } from '../../bridge/commands';
import { AGENT_SERVER_VERSION } from '../../agent/agentServerClient';
import {
  isValidMirrorUrl,
  isValidProxyUrl,
  proxyRoute,
  proxySetting,
  type ProxyMode,
  type ProxySetting,
} from '../../core/runtimeSettings';
import { useSessionStore } from '../../stores/session';
import { showSuccessToast } from '../../stores/toasts';
import { Button } from '../../ui/Button/Button';
import { PythonKernelBlock } from './PythonKernelBlock';
import { SettingsBlock, SettingsRow } from './SettingsBlocks';
import { StatusDot } from './StatusDot';
import { useConfigChange } from './useConfigChange';

export default function RuntimeSection() {
  const { t } = useTranslation('settings');
  const { busy, change } = useConfigChange();
  return (
    <div className="settings-section">
      <SettingsBlock title={t('runtime.title')} hint={t('runtime.hint')}>
        <ServerRow />
        <ProxyRow busy={busy} change={change} />
        <MirrorRow busy={busy} change={change} />
      </SettingsBlock>
      <PythonKernelBlock />
    </div>
  );
}

type Change = ReturnType<typeof useConfigChange>['change'];

function ServerRow() {
  const { t } = useTranslation('settings');
  const status = useSessionStore((state) => state.status);
  const model = useSessionStore((state) => state.defaultModel);
  const word = status.charAt(0).toUpperCase() + status.slice(1);
  const tone = status === 'ready' ? 'ok' : status === 'error' ? 'error' : 'muted';
  return (
    <SettingsRow
      title={t('runtime.server')}
      hint={
        <span className="settings-inline">
          <StatusDot tone={tone} />
          {word}
          {status === 'ready' && model ? ` · ${model}` : ''}
          {` · ${t('runtime.version', { version: AGENT_SERVER_VERSION })}`}
        </span>
      }
    />
  );
}

function ProxyRow({ busy, change }: { busy: boolean; change: Change }) {
  const { t } = useTranslation('settings');
  const [setting, setSetting] = useState<ProxySetting | null>(null);
  const [mode, setMode] = useState<ProxyMode>('system');
  const [url, setUrl] = useState('');

  const show = useCallback((raw: unknown) => {
    const read = proxySetting(raw);
    setSetting(read);
    if (read) {
      setMode(read.mode);
      setUrl(read.url);
    }
  }, []);
  const reload = async () => show(await getProxySetting());
  useEffect(() => {
    void getProxySetting()
      .then(show)
      .catch(() => undefined);
  }, [show]);

  if (!setting) return null;
  const apply = (nextMode: ProxyMode, nextUrl: string) =>
    change(t('runtime.proxy.failed'), async () => {
      await useSessionStore.getState().setProxySetting(nextMode, nextUrl);
      await reload();
      showSuccessToast(t('runtime.proxy.applied'));
    });
  const choose = (next: ProxyMode) => {
    setMode(next);
    if (next !== 'custom') void apply(next, '');
  };
  const valid = isValidProxyUrl(url);
  const route = proxyRoute({ ...setting, mode });
  const hint =
    route === 'direct'
      ? t('runtime.proxy.direct')
      : route === 'socks'
        ? t('runtime.proxy.socks', { url: setting.effective })
        : route === 'routed'
          ? t('runtime.proxy.routed', { url: setting.effective })
          : t('runtime.proxy.noSystem');
  return (
    <>
      <SettingsRow title={t('runtime.proxy.title')} hint={hint}>
        <select
          className="settings-select"
          aria-label={t('runtime.proxy.title')}
          value={mode}
          disabled={busy}
          onChange={(event) => choose(event.target.value as ProxyMode)}
        >
          <option value="system">{t('runtime.proxy.system')}</option>
          <option value="custom">{t('runtime.proxy.custom')}</option>
          <option value="none">{t('runtime.proxy.none')}</option>
        </select>
      </SettingsRow>
      {setting.restartNeeded && (
        <SettingsRow title={t('runtime.proxy.restartNeeded')}>
          <Button size="sm" disabled={busy} onClick={() => void apply(mode, url.trim())}>
            {t('runtime.proxy.apply')}
          </Button>
        </SettingsRow>
      )}
      {mode === 'custom' && (
        <div className="settings-subrow">
          <input
            className="settings-input settings-mono settings-grow"
            aria-label={t('runtime.proxy.url')}
            placeholder="http://127.0.0.1:7890"
            value={url}
            spellCheck={false}
            onChange={(event) => setUrl(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === 'Enter' && valid && !busy) void apply('custom', url.trim());
            }}
          />
          <Button
            size="sm"
            disabled={!valid || busy}
            onClick={() => void apply('custom', url.trim())}
          >
            {t('runtime.proxy.save')}
          </Button>
        </div>
      )}
    </>
  );
}

function MirrorRow({ busy, change }: { busy: boolean; change: Change }) {
  const { t } = useTranslation('settings');
  const [stored, setStored] = useState<{ pypi: string; python: string } | null>(null);
  const [pypi, setPypi] = useState('');
  const [python, setPython] = useState('');

  const show = useCallback((raw: unknown) => {
    const read = raw as { pypi?: unknown; python?: unknown } | null;
    if (!read) return;
    const next = {
      pypi: typeof read.pypi === 'string' ? read.pypi : '',
      python: typeof read.python === 'string' ? read.python : '',
    };
    setStored(next);
    setPypi(next.pypi);
    setPython(next.python);
  }, []);
  const reload = async () => show(await getMirrorSetting());
  useEffect(() => {
    void getMirrorSetting()
      .then(show)
      .catch(() => undefined);
  }, [show]);

  if (!stored) return null;
  const changed = pypi.trim() !== stored.pypi || python.trim() !== stored.python;
  const valid = isValidMirrorUrl(pypi) && isValidMirrorUrl(python);
  const save = () =>
    change(t('runtime.mirrors.failed'), async () => {
      await setMirrorSetting(pypi.trim(), python.trim());
      await reload();
      showSuccessToast(t('runtime.mirrors.saved'));
    });
  return (
    <>
      <SettingsRow title={t('runtime.mirrors.title')} hint={t('runtime.mirrors.hint')} />
      <div className="settings-subrow settings-subrow--fields">
        <label className="settings-field">
          <span>{t('runtime.mirrors.pypi')}</span>
          <input
            className="settings-input settings-mono"
            placeholder="https://mirrors.example.org/pypi/simple"
            value={pypi}
            spellCheck={false}
            onChange={(event) => setPypi(event.target.value)}
          />
        </label>
        <label className="settings-field">
          <span>{t('runtime.mirrors.python')}</span>
          <input
            className="settings-input settings-mono"
            placeholder="https://mirrors.example.org/python-build-standalone"
            value={python}
            spellCheck={false}
            onChange={(event) => setPython(event.target.value)}
          />
        </label>
        <Button size="sm" disabled={!changed || !valid || busy} onClick={() => void save()}>
          {t('runtime.mirrors.save')}
        </Button>
      </div>
    </>
  );
}
