import { useTranslation } from 'react-i18next';
import type { PreviewKind } from '../../core/fileKinds';
import { Button } from '../../ui/Button/Button';
import { CodeView } from '../CodeView/CodeView';
import { isScienceKind, ScienceViewer } from '../ScienceViewers/ScienceViewer';
import { documentViewer } from './documentViewers';
import type { LoadedFile } from './loadFile';
import { HtmlFrame } from './HtmlFrame';
import { MarkdownDocument } from './MarkdownDocument';
import { PdfView } from './PdfView';
import { PreviewSpinner } from './PreviewSpinner';

export type Tab = 'preview' | 'code';

/** Kinds whose own viewers come with the scientific viewers; until then they show their source. */
const VIEWER_KINDS = new Set<PreviewKind>([
  'docx',
  'xlsx',
  'pptx',
  'mesh',
  'fits',
  'dos',
  'bands',
  'qcode',
  'anomaly',
  'phase',
  'molecule',
  'genome',
  'table',
]);

/** A loaded file shown by its kind, in the preview or the source tab. */
export function FileContent({
  kind,
  tab,
  loaded,
  text,
  language,
  filename,
  path,
  imageUrl,
  onOpenExternally,
}: {
  kind: PreviewKind;
  tab: Tab;
  loaded: LoadedFile;
  text: string | null;
  language: string | undefined;
  filename: string;
  path: string;
  imageUrl: (relative: string) => Promise<string | null>;
  onOpenExternally: () => void;
}) {
  const { t } = useTranslation('inspector');
  const notice = (key: string) => <p className="file-preview__notice">{t(`filePreview.${key}`)}</p>;
  if (loaded.notice && text === null && !loaded.url && !loaded.bytes) return notice(loaded.notice);

  if (kind === 'markdown') {
    if (text === null) return null;
    if (tab === 'code') return <CodeView code={text} language="markdown" />;
    return <MarkdownDocument text={text} documentPath={path} urlFor={imageUrl} />;
  }
  if (kind === 'html') {
    if (tab === 'code')
      return text === null ? notice('sourceDesktopOnly') : <CodeView code={text} language="html" />;
    if (!loaded.url && text === null) return notice('desktopOnly');
    return <HtmlFrame url={loaded.url} text={text} />;
  }
  if (kind === 'pdf') return loaded.url ? <PdfView url={loaded.url} /> : notice('desktopOnly');
  if (kind === 'image')
    return loaded.url ? (
      <div className="file-preview__image">
        <img src={loaded.url} alt={filename} />
      </div>
    ) : (
      notice('desktopOnly')
    );
  if (kind === 'video')
    return loaded.url ? (
      <div className="file-preview__image">
        <video className="file-preview__video" src={loaded.url} controls />
      </div>
    ) : (
      notice('desktopOnly')
    );
  const viewer = documentViewer({
    kind,
    tab,
    bytes: loaded.bytes,
    text,
    filename,
    path,
    unavailable: () => notice('desktopOnly'),
    loading: <PreviewSpinner text={t('filePreview.loading', { filename })} />,
  });
  if (viewer !== undefined) return viewer;
  if (VIEWER_KINDS.has(kind)) {
    if ((kind === 'molecule' || kind === 'genome') && tab === 'code')
      return text === null ? (
        notice('sourceDesktopOnly')
      ) : (
        <CodeView code={text} language={language} />
      );
    if (isScienceKind(kind) && (text !== null || loaded.bytes))
      return <ScienceViewer kind={kind} filename={filename} text={text} bytes={loaded.bytes} />;
    // The dedicated viewers of these kinds come later: their source where it is text, otherwise
    // a way out to the system's application.
    if (text !== null) return <CodeView code={text} language={language ?? 'plaintext'} />;
    if (!loaded.bytes) return notice('desktopOnly');
    return (
      <div className="file-preview__no-viewer">
        <p>{t('filePreview.noViewer', { filename })}</p>
        <Button size="sm" onClick={onOpenExternally}>
          {t('filePreview.openExternally')}
        </Button>
      </div>
    );
  }
  if (text === null) return loaded.notice ? notice(loaded.notice) : null;
  return <CodeView code={text} language={language} />;
}
