import { useTranslation } from 'react-i18next';
import { useSearchParams } from 'react-router';
import { runMode } from '../../bridge/runMode';
import { closeCurrentWindow } from '../../bridge/shell';
import { artifactCategory, extensionOf } from '../../core/fileKinds';
import { fileName, parseDetachedLink } from '../../core/viewerLink';
import { FilePreview } from '../FilePreview/LazyFilePreview';
import './DetachedViewer.css';

/** One file alone in its own window. */
export function DetachedViewer() {
  const { t } = useTranslation('inspector');
  const [searchParams] = useSearchParams();
  const link = parseDetachedLink(searchParams.toString(), runMode.desktopApp);
  if (!link)
    return (
      <p className="detached-viewer__invalid" role="alert">
        {t('viewer.invalid')}
      </p>
    );
  const filename = fileName(link.path);
  return (
    <main className="detached-viewer">
      <FilePreview
        data={{
          variant: 'file',
          path: link.path,
          filename,
          artifact: artifactCategory(extensionOf(filename)),
        }}
        detachedDirectory={link.directory}
        history={null}
        onClose={() => void closeCurrentWindow()}
      />
    </main>
  );
}
