import { useTranslation } from 'react-i18next';
import { CliShimBlock } from './CliShimBlock';
import { RemoteAccessBlock } from './RemoteAccessBlock';
import { SettingsPage } from './SettingsBlock';

/** The settings section "Remote Access": the gateway and the terminal command. */
export function RemoteSettings() {
  const { t } = useTranslation('settings');
  return (
    <SettingsPage title={t('remote.section')}>
      <RemoteAccessBlock />
      <CliShimBlock />
    </SettingsPage>
  );
}

export default RemoteSettings;
