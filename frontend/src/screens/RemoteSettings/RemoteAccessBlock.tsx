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
  const gateway = useGatewaySettings();

  const token = gateway.status.token;
  const address = gateway.status.loopbackUrl;

  return (
    <SettingsBlock title={t('remote.title')} hint={t('remote.hint')}>
      <SettingsRow title={t('remote.enable')} hint={t('remote.enableHint')}>
        <Switch
          checked={gateway.status.enabled}
          label={t('remote.enable')}
          disabled={gateway.busy}
          onChange={(enabled) => void gateway.configure({ enabled })}
        />
      </SettingsRow>
      {gateway.status.enabled && (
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
                  aria-checked={gateway.status.lan === lan}
                  disabled={gateway.busy}
                  onClick={() => void gateway.chooseLan(lan)}
                >
                  {lan ? t('remote.localNetwork') : t('remote.deviceOnly')}
                </button>
              ))}
            </div>
          </SettingsRow>
          {gateway.status.lan && (
            <SettingsRow
              title={t('remote.lanAddress')}
              hint={<span className="settings-warning">{t('remote.lanWarning')}</span>}
            >
              <AddressLine address={gateway.status.lanUrl} token={token} />
            </SettingsRow>
          )}
          <SettingsRow
            title={t('remote.port')}
            hint={
              gateway.status.movedFrom !== null && gateway.status.port !== null ? (
                <span className="settings-warning" role="status">
                  {t('remote.portMoved', {
                    from: gateway.status.movedFrom,
                    port: gateway.status.port,
                  })}
                </span>
              ) : (
                t('remote.portHint')
              )
            }
          >
            <GatewayPortField
              status={gateway.status}
              busy={gateway.busy}
              portText={gateway.portText}
              setPortText={gateway.setPortText}
              applyPort={gateway.applyPort}
              configure={gateway.configure}
            />
          </SettingsRow>
          <SettingsRow
            title={t('remote.accessLevel')}
            hint={
              gateway.status.settingsDamaged && (
                <span className="settings-warning" role="alert">
                  {t('remote.settingsDamaged')}
                </span>
              )
            }
          >
            <AccessLevels
              mode={gateway.status.mode}
              busy={gateway.busy}
              onChoose={(mode) => void gateway.configure({ mode })}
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
              busy={gateway.busy}
              revealed={gateway.revealed}
              setRevealed={gateway.setRevealed}
              change={gateway.change}
            />
          </SettingsRow>
          {gateway.script && address && (
            <div className="acp-entry">
              <SettingsRow title={t('remote.acp')} hint={t('remote.acpHint')} />
              <div className="acp-entry__snippet">
                <pre>
                  {acpSnippet(gateway.script, address, gateway.revealed ? token : '<token>')}
                </pre>
                <CopyButton
                  value={acpSnippet(gateway.script, address, token)}
                  label={t('remote.copy')}
                />
              </div>
              <p className="settings-block__note">{t('remote.acpNote')}</p>
            </div>
          )}
        </>
      )}
    </SettingsBlock>
  );
}
