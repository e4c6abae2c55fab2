import { Maximize2, ZoomIn, ZoomOut } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { IconButton } from '../../ui/IconButton/IconButton';
import { Button } from '../../ui/Button/Button';
import { MAX_IMAGE_PIXELS } from './pdfCanvas';
import type { PdfPages, PdfPagesState } from './pdfPages';

/** Zoom steps, as a share of the pane's width. */
const ZOOMS = [0.5, 0.75, 1, 1.25, 1.5, 2, 3];
const FIT = ZOOMS.indexOf(1);
/** The widest page at fit, so a wide pane does not blow a page up. */
const FIT_WIDTH = 900;

/** A PDF's pages drawn by pdf.js in our own page, with their text selectable and a zoom. */
export function PdfView({ url }: { url: string }) {
  const { t } = useTranslation('inspector');
  const sheets = useRef<HTMLDivElement>(null);
  const [drawn, setDrawn] = useState<PdfPages | null>(null);
  const [zoom, setZoom] = useState(FIT);
  const [failure, setFailure] = useState<{ url: string; message: string } | null>(null);
  const [state, setState] = useState<{ url: string; pages: PdfPagesState } | null>(null);
  useEffect(() => {
    const container = sheets.current;
    if (!container) return;
    let opened: PdfPages | undefined;
    let removed = false;
    void import('./pdfPages').then(({ openPdf }) => {
      if (removed) return;
      opened = openPdf(
        url,
        container,
        (message) => {
          if (!removed) setFailure({ url, message });
        },
        (pages) => {
          if (!removed) setState({ url, pages });
        },
        t('filePreview.pdfPageTooComplex'),
      );
      setDrawn(opened);
    });
    return () => {
      removed = true;
      opened?.stop();
      setDrawn(null);
      container.replaceChildren();
    };
  }, [url, t]);
  useEffect(() => {
    const container = sheets.current;
    if (!drawn || !container) return;
    const fit = Math.min(container.clientWidth - 32, FIT_WIDTH);
    drawn.draw(fit * (ZOOMS[zoom] ?? 1));
  }, [drawn, zoom]);
  const message = failure?.url === url ? failure.message : null;
  const pages = state?.url === url ? state.pages : null;
  // The pages' box is pdf.js's alone: the failure and the zoom stand beside it, not inside.
  return (
    <>
      {message !== null && (
        <p className="file-preview__notice" role="alert">
          {t('filePreview.pdfLoadError', { message })}
        </p>
      )}
      <div className="pdf-zoom" role="toolbar" aria-label={t('filePreview.pdfZoom')}>
        <IconButton
          size="sm"
          label={t('filePreview.pdfZoomOut')}
          icon={<ZoomOut />}
          disabled={zoom === 0}
          onClick={() => setZoom(zoom - 1)}
        />
        <span className="pdf-zoom__level">{Math.round((ZOOMS[zoom] ?? 1) * 100)} %</span>
        <IconButton
          size="sm"
          label={t('filePreview.pdfZoomIn')}
          icon={<ZoomIn />}
          disabled={zoom === ZOOMS.length - 1}
          onClick={() => setZoom(zoom + 1)}
        />
        <IconButton
          size="sm"
          label={t('filePreview.pdfFitWidth')}
          icon={<Maximize2 />}
          disabled={zoom === FIT}
          onClick={() => setZoom(FIT)}
        />
      </div>
      {pages !== null && pages.oversizeImages > 0 && (
        <p className="pdf-note" role="note">
          {t('filePreview.pdfOversizeImages', {
            count: pages.oversizeImages,
            megapixels: Math.round(MAX_IMAGE_PIXELS / 1e5) / 10,
          })}
        </p>
      )}
      {pages !== null && pages.next > 0 && (
        <p className="pdf-note" role="status">
          {t('filePreview.pdfShownPages', { shown: pages.shown, total: pages.total })}{' '}
          <Button size="sm" variant="secondary" onClick={() => drawn?.showMore()}>
            {t('filePreview.pdfShowMore', { count: pages.next })}
          </Button>
        </p>
      )}
      <div
        ref={sheets}
        className="pdf-pages"
        role="document"
        aria-label={t('filePreview.pdfPreviewTitle')}
      />
    </>
  );
}
