import { useTranslation } from 'react-i18next';
import { SettingsBlock, SettingsRow, Switch } from '../Settings/SettingsBlocks';
import { AccessLevels } from './AccessLevels';
import { AddressLine } from './AddressLine';
import { CopyButton } from './CopyButton';
import { acpSnippet } from './gatewayAnswer';
import { GatewayPortField } from './GatewayPortField';
import { GatewayToken } from './GatewayToken';
import { useGatewaySettings } from './useGatewaySettings';

/** The local gateway that lets other devices, command lines and editors reach this desktop. */
export function RemoteAccessBlock() {
  const { t } = useTranslation('settings');
  const {
    status,
    script,
    busy,
    revealed,
    setRevealed,
    portText,
    setPortText,
    change,
    configure,
    chooseLan,
    applyPort,
  } = useGatewaySettings();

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
            <AccessLevels
              mode={status.mode}
              busy={busy}
              onChoose={(mode) => void configure({ mode })}
            />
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
