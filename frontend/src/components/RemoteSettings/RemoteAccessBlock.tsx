import { Copy, Eye, EyeOff, RefreshCw, RotateCcw } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { errorText } from '../../bridge/channel';
import {
  acpServerScript,
  gatewayStatus,
  regenerateGatewayToken,
  setGatewayConfig,
} from '../../bridge/commands';
import { gatewayLink, readPort } from '../../core/computeFormats';
import { confirmAction } from '../../stores/confirm';
import { showErrorToast, showSuccessToast } from '../../stores/toasts';
import { Button } from '../Button/Button';
import { IconButton } from '../IconButton/IconButton';
import { copyToClipboard } from './copy';
import { SettingsBlock, SettingsRow, Switch } from '../Settings/SettingsBlocks';

export interface GatewayStatus {
  enabled: boolean;
  lan: boolean;
  mode: 'full' | 'read-only';
  port: number | null;
  configuredPort: number | null;
  token: string;
  loopbackUrl: string | null;
  lanUrl: string | null;
}

const DEFAULT_PORT = 4098;
const MAX_BULLETS = 40;
const UNKNOWN_BULLETS = 24;

/** Missing values read as a gateway that is off, on this device only, with full access. */
export function readGatewayStatus(answer: unknown): GatewayStatus {
  const raw = (answer && typeof answer === 'object' ? answer : {}) as Record<string, unknown>;
  const number = (value: unknown) => (typeof value === 'number' ? value : null);
  const text = (value: unknown) => (typeof value === 'string' && value !== '' ? value : null);
  return {
    enabled: raw.enabled === true,
    lan: raw.lan === true,
    mode: raw.mode === 'read-only' ? 'read-only' : 'full',
    port: number(raw.port),
    configuredPort: number(raw.configuredPort),
    token: typeof raw.token === 'string' ? raw.token : '',
    loopbackUrl: text(raw.loopbackUrl),
    lanUrl: text(raw.lanUrl),
  };
}

/** The agent entry an editor that speaks the Agent Client Protocol pastes into its settings. */
export function acpSnippet(script: string, address: string, token: string): string {
  const entry = {
    agent_servers: {
      Tamsu: {
        command: 'node',
        args: [script, '--url', address],
        env: { VEYRA_GATEWAY_TOKEN: token },
      },
    },
  };
  return JSON.stringify(entry, null, 2);
}

function CopyButton({ value, label }: { value: string; label: string }) {
  return (
    <IconButton
      size="sm"
      label={label}
      icon={<Copy />}
      onClick={() => void copyToClipboard(value)}
    />
  );
}

/** The local gateway that lets other devices, command lines and editors reach this desktop. */
export function RemoteAccessBlock() {
  const { t } = useTranslation('settings');
  const [status, setStatus] = useState<GatewayStatus>(() => readGatewayStatus(null));
  const [script, setScript] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [revealed, setRevealed] = useState(false);
  const [portText, setPortText] = useState('');
  const running = useRef(false);

  const reload = async () => setStatus(readGatewayStatus(await gatewayStatus()));

  useEffect(() => {
    gatewayStatus().then(
      (answer) => setStatus(readGatewayStatus(answer)),
      () => undefined,
    );
    acpServerScript().then(
      (path) => setScript(typeof path === 'string' && path ? path : null),
      () => undefined,
    );
  }, []);

  /** One change at a time; its answer, or a fresh read, is the status shown. */
  const change = async (work: () => Promise<unknown>, after?: () => void) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    try {
      const answer = await work();
      if (answer && typeof answer === 'object') setStatus(readGatewayStatus(answer));
      else await reload();
      after?.();
    } catch (error) {
      showErrorToast(`${t('remote.changeFailed')}: ${errorText(error)}`);
    } finally {
      running.current = false;
      setBusy(false);
    }
  };

  const configure = (
    fields: Partial<Pick<GatewayStatus, 'enabled' | 'lan' | 'mode' | 'configuredPort'>>,
  ) => {
    const next = { ...status, ...fields };
    return change(() => setGatewayConfig(next.enabled, next.lan, next.mode, next.configuredPort));
  };

  const chooseLan = async (lan: boolean) => {
    if (lan === status.lan) return;
    const consent =
      !lan ||
      (await confirmAction({
        title: t('remote.localNetwork'),
        body: t('remote.lanConfirm'),
        confirmLabel: t('remote.continue'),
        tone: 'danger',
      }));
    if (!consent) return;
    await configure({ enabled: true, lan });
  };

  const applyPort = () => {
    const read = readPort(portText);
    if ('invalid' in read) {
      showErrorToast(t('remote.portInvalid'));
      return;
    }
    void change(
      () => setGatewayConfig(true, status.lan, status.mode, read.port),
      () => setPortText(''),
    );
  };

  const token = status.token;
  const bullets = '•'.repeat(Math.min(MAX_BULLETS, token.length || UNKNOWN_BULLETS));
  const address = status.loopbackUrl;

  return (
    <SettingsBlock title={t('remote.title')} hint={t('remote.hint')}>
      <SettingsRow title={t('remote.enable')} hint={t('remote.enableHint')}>
        <Switch
          checked={status.enabled}
          label={t('remote.enable')}
          disabled={busy}
          onChange={(enabled) => void configure({ enabled })}
        />
      </SettingsRow>
      {status.enabled && (
        <>
          <SettingsRow title={t('remote.thisDevice')} hint={t('remote.thisDeviceHint')}>
            <AddressLine address={address} token={token} />
          </SettingsRow>
          <SettingsRow title={t('remote.reachableFrom')} hint={t('remote.reachableFromHint')}>
            <div className="segmented" role="radiogroup" aria-label={t('remote.reachableFrom')}>
              {[false, true].map((lan) => (
                <button
                  key={String(lan)}
                  type="button"
                  role="radio"
                  aria-checked={status.lan === lan}
                  disabled={busy}
                  onClick={() => void chooseLan(lan)}
                >
                  {lan ? t('remote.localNetwork') : t('remote.deviceOnly')}
                </button>
              ))}
            </div>
          </SettingsRow>
          {status.lan && (
            <SettingsRow
              title={t('remote.lanAddress')}
              hint={<span className="settings-warning">{t('remote.lanWarning')}</span>}
            >
              <AddressLine address={status.lanUrl} token={token} />
            </SettingsRow>
          )}
          <SettingsRow title={t('remote.port')} hint={t('remote.portHint')}>
            <form
              className="port-field"
              // The field's own rules and message apply, not the browser's.
              noValidate
              onSubmit={(event) => {
                event.preventDefault();
                if (portText.trim() !== '' && !busy) applyPort();
              }}
            >
              <input
                type="number"
                min={1}
                max={65535}
                aria-label={t('remote.port')}
                placeholder={String(status.port ?? DEFAULT_PORT)}
                value={portText}
                onChange={(event) => setPortText(event.target.value)}
              />
              <Button type="submit" size="sm" disabled={busy || portText.trim() === ''}>
                {t('remote.apply')}
              </Button>
              {status.configuredPort !== null && (
                <IconButton
                  size="sm"
                  label={t('remote.resetPort')}
                  icon={<RotateCcw />}
                  disabled={busy}
                  onClick={() => void configure({ configuredPort: null })}
                />
              )}
            </form>
          </SettingsRow>
          <SettingsRow title={t('remote.accessLevel')}>
            <div className="access-levels" role="radiogroup" aria-label={t('remote.accessLevel')}>
              {(['full', 'read-only'] as const).map((mode) => (
                <button
                  key={mode}
                  type="button"
                  role="radio"
                  aria-checked={status.mode === mode}
                  disabled={busy}
                  className="access-level"
                  onClick={() => mode !== status.mode && void configure({ mode })}
                >
                  <span className="access-level__name">
                    {mode === 'full' ? t('remote.fullAccess') : t('remote.readOnly')}
                  </span>
                  <span className="access-level__hint">
                    {mode === 'full' ? t('remote.fullAccessHint') : t('remote.readOnlyHint')}
                  </span>
                </button>
              ))}
            </div>
          </SettingsRow>
          <SettingsRow
            title={t('remote.token')}
            hint={
              <>
                {t('remote.tokenHint')} {t('remote.tokenNote')}
              </>
            }
          >
            <div className="token-line">
              <code className="token-line__value" data-hidden={!revealed || undefined}>
                {revealed ? token || '—' : bullets}
              </code>
              <IconButton
                size="sm"
                label={revealed ? t('remote.hideToken') : t('remote.revealToken')}
                icon={revealed ? <EyeOff /> : <Eye />}
                pressed={revealed}
                onClick={() => setRevealed(!revealed)}
              />
              <CopyButton value={token} label={t('remote.copy')} />
              <IconButton
                size="sm"
                label={t('remote.regenerate')}
                icon={<RefreshCw />}
                disabled={busy}
                onClick={() =>
                  void change(regenerateGatewayToken, () =>
                    showSuccessToast(t('remote.regenerated')),
                  )
                }
              />
            </div>
          </SettingsRow>
          {script && address && (
            <div className="acp-entry">
              <SettingsRow title={t('remote.acp')} hint={t('remote.acpHint')} />
              <div className="acp-entry__snippet">
                <pre>{acpSnippet(script, address, revealed ? token : '<token>')}</pre>
                <CopyButton value={acpSnippet(script, address, token)} label={t('remote.copy')} />
              </div>
              <p className="settings-block__note">{t('remote.acpNote')}</p>
            </div>
          )}
        </>
      )}
    </SettingsBlock>
  );
}

function AddressLine({ address, token }: { address: string | null; token: string }) {
  const { t } = useTranslation('settings');
  return (
    <div className="address-line">
      <code>{address ?? '—'}</code>
      {address && <CopyButton value={gatewayLink(address, token)} label={t('remote.copyLink')} />}
    </div>
  );
}
