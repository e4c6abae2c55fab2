import { useTranslation } from 'react-i18next';
import { RunsList } from './RunsList';

/** Every run across all conversations; "?run=" focuses one. */
export function RunsScreen() {
  const { t } = useTranslation('runs');
  return (
    <div className="runs-screen scroll">
      <header className="runs-screen__head">
        <h1>{t('title')}</h1>
        <p>
          {t('screen.descriptionPrefix')}
          <strong>{t('screen.reproduce')}</strong>
          {t('screen.descriptionSuffix')}
        </p>
      </header>
      <RunsList />
    </div>
  );
}

export default RunsScreen;
