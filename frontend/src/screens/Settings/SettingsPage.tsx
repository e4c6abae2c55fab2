import { lazy, Suspense, type ComponentType } from 'react';
import { useTranslation } from 'react-i18next';
import { useParams } from 'react-router';
import { runMode } from '../../bridge/runMode';
import { settingsSection, type SettingsSectionKey } from '../../core/settingsSections';
import { Spinner } from '../../ui/Spinner/Spinner';
import './Settings.css';

/** Each built section's view; a section without one shows its heading alone. */
const SECTION_VIEWS: Partial<Record<SettingsSectionKey, ComponentType>> = {
  general: lazy(() => import('./GeneralSection')),
  appearance: lazy(() => import('./AppearanceSection')),
  models: lazy(() => import('./ModelsSection')),
  memory: lazy(() => import('./MemorySection')),
  runtime: lazy(() => import('./RuntimeSection')),
  connectors: lazy(() => import('./ConnectorsSection')),
  browser: lazy(() => import('./BrowserSection')),
  computer: lazy(() => import('./ComputerSection')),
  compute: lazy(() => import('../RemoteSettings/ComputeSettings')),
  remote: lazy(() => import('../RemoteSettings/RemoteSettings')),
  privacy: lazy(() => import('./PrivacySection')),
};

export function SettingsPage() {
  const { t } = useTranslation('settings');
  const { section: key } = useParams();
  const section = settingsSection(key);
  const name = t(`sections.${section.key}`);
  const View = SECTION_VIEWS[section.key];
  const desktopOnly = section.desktopOnly && runMode.browserMode;
  return (
    <div className="settings-page scroll">
      <div className="settings-page__inner">
        <h1 className="settings-page__title">{name}</h1>
        {desktopOnly ? (
          <p className="settings-page__note">{t('frame.desktopOnly')}</p>
        ) : (
          View && (
            <Suspense fallback={<Spinner />}>
              <View key={section.key} />
            </Suspense>
          )
        )}
      </div>
    </div>
  );
}

export default SettingsPage;
