import './Home.css';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { errorText } from '../../bridge/channel';
import { installExample } from '../../bridge/commands';
import { runMode } from '../../bridge/runMode';
import { usePreferencesStore } from '../../stores/preferences';
import { showErrorToast } from '../../stores/toasts';
import { displayFirstName } from '../../core/preferences';
import { BrandMark } from '../BrandMark/BrandMark';
import { STARTERS, type Starter } from './starters';

/** The greeting an empty conversation pane shows. */
export function HomeGreeting() {
  const { t } = useTranslation('pages');
  const name = displayFirstName(usePreferencesStore((state) => state.firstName));
  return (
    <div className="home-greeting">
      <BrandMark className="home-greeting__mark" />
      <h2>{name ? t('home.greetingNamed', { name }) : t('home.greeting')}</h2>
    </div>
  );
}

/** The starter cards; a card with an example installs it before its prompt goes out. */
export function StarterGrid({ onPick }: { onPick: (prompt: string) => void }) {
  const { t } = useTranslation('pages');
  const [preparing, setPreparing] = useState<string | null>(null);
  const shown = STARTERS.filter((starter) => !starter.example || runMode.desktopApp);

  const pick = async (starter: Starter) => {
    if (preparing) return;
    if (starter.example) {
      setPreparing(starter.id);
      try {
        await installExample(starter.example);
      } catch (error) {
        showErrorToast(t('home.exampleFailed', { message: errorText(error) }));
        return;
      } finally {
        setPreparing(null);
      }
    }
    onPick(starter.prompt);
  };

  return (
    <div className="starters" role="group" aria-labelledby="starters-title">
      <h3 id="starters-title" className="starters__title">
        {t('home.startWith')}
      </h3>
      <div className="starters__grid">
        {shown.map((starter) => {
          const Icon = starter.icon;
          return (
            <button
              key={starter.id}
              type="button"
              className="starter"
              data-tour={`starter-${starter.id}`}
              aria-busy={preparing === starter.id || undefined}
              disabled={preparing !== null}
              onClick={() => void pick(starter)}
            >
              <span className="starter__icon">
                <Icon aria-hidden />
              </span>
              <span className="starter__title">{t(`starters.${starter.id}.title`)}</span>
              <span className="starter__description">
                {t(`starters.${starter.id}.description`)}
              </span>
            </button>
          );
        })}
      </div>
    </div>
  );
}
