import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';

/** The web view's own PDF display when it has one, else the pages drawn by pdf.js. */
export function PdfView({ url }: { url: string }) {
  const { t } = useTranslation('inspector');
  const pages = useRef<HTMLDivElement>(null);
  const [failure, setFailure] = useState<{ url: string; message: string } | null>(null);
  const inline = typeof navigator !== 'undefined' && navigator.pdfViewerEnabled;
  useEffect(() => {
    const container = pages.current;
    if (inline || !container) return;
    let stop: (() => void) | undefined;
    let removed = false;
    void import('./pdfPages').then(({ renderPdf }) => {
      if (!removed)
        stop = renderPdf(url, container, Math.min(container.clientWidth - 32, 900), (message) => {
          if (!removed) setFailure({ url, message });
        });
    });
    return () => {
      removed = true;
      stop?.();
      container.replaceChildren();
    };
  }, [url, inline]);
  if (inline)
    return (
      <iframe
        className="file-preview__frame"
        title={t('filePreview.pdfPreviewTitle')}
        sandbox="allow-scripts"
        src={url}
      />
    );
  const message = failure?.url === url ? failure.message : null;
  // The pages' box is pdf.js's alone: the failure stands beside it, not inside.
  return (
    <>
      {message !== null && (
        <p className="file-preview__notice" role="alert">
          {t('filePreview.pdfLoadError', { message })}
        </p>
      )}
      <div
        ref={pages}
        className="pdf-pages"
        role="document"
        aria-label={t('filePreview.pdfPreviewTitle')}
      />
    </>
  );
}
