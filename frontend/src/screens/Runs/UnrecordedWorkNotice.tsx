import { useTranslation } from 'react-i18next';
import { unrecordedText, useUnrecordedWork } from '../../stores/unrecordedWork';

/** What the recorder could not record on this page, so a missing run is not taken for none. */
export function UnrecordedWorkNotice({ sessionId }: { sessionId?: string | undefined }) {
  const { t } = useTranslation('runs');
  const all = useUnrecordedWork((state) => state.items);
  const items = sessionId ? all.filter((work) => work.sessionId === sessionId) : all;
  if (items.length === 0) return null;
  return (
    <section className="runs-unrecorded" role="alert" aria-label={t('unrecorded')}>
      <h3>{t('unrecorded')}</h3>
      <ul>
        {items.map((work, index) => (
          <li key={index}>{unrecordedText(work)}</li>
        ))}
      </ul>
    </section>
  );
}
