import { useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';

/** The web view's own PDF display when it has one, else the pages drawn by pdf.js. */
export function PdfView({ url }: { url: string }) {
  const { t } = useTranslation('inspector');
  const pages = useRef<HTMLDivElement>(null);
  const inline = typeof navigator !== 'undefined' && navigator.pdfViewerEnabled;
  useEffect(() => {
    const container = pages.current;
    if (inline || !container) return;
    let stop: (() => void) | undefined;
    let removed = false;
    void import('./pdfPages').then(({ renderPdf }) => {
      if (!removed) stop = renderPdf(url, container, Math.min(container.clientWidth - 32, 900));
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
  return (
    <div
      ref={pages}
      className="pdf-pages"
      role="document"
      aria-label={t('filePreview.pdfPreviewTitle')}
    />
  );
}
