import { useTranslation } from 'react-i18next';
import { useSearchParams } from 'react-router';
import { runMode } from '../../bridge/runMode';
import { closeCurrentWindow } from '../../bridge/shell';
import { fileName, parseDetachedLink } from '../../core/viewerLink';

export function DetachedViewer() {
  const { t } = useTranslation('inspector');
  const [searchParams] = useSearchParams();
  const link = parseDetachedLink(searchParams.toString(), runMode.desktopApp);
  if (!link) return <p role="alert">{t('viewer.invalid')}</p>;
  return (
    <main>
      <h1>{fileName(link.path)}</h1>
      <button type="button" onClick={() => void closeCurrentWindow()}>
        {t('viewer.close')}
      </button>
    </main>
  );
}
