import { HardDrive, Send } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { workspaceBase } from '../../bridge/commands';
import { useSessionStore } from '../../stores/session';
import { SettingsBlock } from './SettingsBlocks';

export default function PrivacySection() {
  const { t } = useTranslation('settings');
  const defaultModel = useSessionStore((state) => state.defaultModel);
  const [base, setBase] = useState<string | null>(null);
  useEffect(() => {
    let current = true;
    void workspaceBase().then((folder) => current && setBase(folder));
    return () => {
      current = false;
    };
  }, []);
  return (
    <div className="settings-section">
      <SettingsBlock title={t('privacy.title')} hint={t('privacy.hint')}>
        <div className="privacy-columns">
          <div className="privacy-column">
            <h3>
              <HardDrive aria-hidden />
              {t('privacy.staysTitle')}
            </h3>
            <ul>
              <li>
                {t('privacy.files')}
                {base && (
                  <>
                    {' ('}
                    <code>{base}</code>
                    {')'}
                  </>
                )}
                .
              </li>
              <li>{t('privacy.execution')}</li>
              <li>{t('privacy.history')}</li>
              <li>{t('privacy.keys')}</li>
            </ul>
          </div>
          <div className="privacy-column">
            <h3>
              <Send aria-hidden />
              {t('privacy.sentTitle')}
            </h3>
            <ul>
              <li>
                {defaultModel ? (
                  <span className="privacy-chip">{defaultModel}</span>
                ) : (
                  t('privacy.noModel')
                )}
              </li>
              <li>{t('privacy.messages')}</li>
              <li>{t('privacy.background')}</li>
              <li>{t('privacy.retention')}</li>
              <li className="settings-muted">{t('privacy.skills')}</li>
            </ul>
          </div>
        </div>
      </SettingsBlock>
    </div>
  );
}
