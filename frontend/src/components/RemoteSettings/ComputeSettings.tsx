import { useTranslation } from 'react-i18next';
import { ComputeBlock } from './ComputeBlock';
import { ModalBlock } from './ModalBlock';
import { SettingsPage } from './SettingsBlock';

/** The settings section "Compute": remote machines and the Modal cloud. */
export function ComputeSettings() {
  const { t } = useTranslation('settings');
  return (
    <SettingsPage title={t('compute.section')}>
      <ComputeBlock />
      <ModalBlock />
    </SettingsPage>
  );
}

export default ComputeSettings;
