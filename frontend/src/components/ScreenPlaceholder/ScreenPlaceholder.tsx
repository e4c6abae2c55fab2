import { useTranslation } from 'react-i18next';

/** Stands in for a screen that is not built yet: its title only. */
export function ScreenPlaceholder({ titleKey }: { titleKey: string }) {
  const { t } = useTranslation();
  return (
    <main>
      <h1>{t(titleKey)}</h1>
    </main>
  );
}
