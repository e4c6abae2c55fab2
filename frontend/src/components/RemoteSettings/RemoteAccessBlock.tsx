import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { errorText } from '../../bridge/channel';
import { acpServerScript, gatewayStatus, setGatewayConfig } from '../../bridge/commands';
import { readPort } from '../../core/computeFormats';
import { confirmAction } from '../../stores/confirm';
import { showErrorToast } from '../../stores/toasts';
import { SettingsBlock, SettingsRow, Switch } from '../Settings/SettingsBlocks';
import { AddressLine } from './AddressLine';
import { CopyButton } from './CopyButton';
import { acpSnippet, readGatewayStatus, type GatewayStatus } from './gatewayAnswer';
import { GatewayPortField } from './GatewayPortField';
import { GatewayToken } from './GatewayToken';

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
            <GatewayPortField
              status={status}
              busy={busy}
              portText={portText}
              setPortText={setPortText}
              applyPort={applyPort}
              configure={configure}
            />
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
            <GatewayToken
              token={token}
              busy={busy}
              revealed={revealed}
              setRevealed={setRevealed}
              change={change}
            />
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
