import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { XML_DEPTH_LIMIT } from '../../core/nestingDepth';
import { checkOfficeArchive, OFFICE_LIMITS } from './officeArchive';
import { OfficeFrame, failureMessage, type RenderState } from './OfficeFrame';
import { dropUnsafeLinks, officePage } from './officeSurface';

const STYLE = `
.page { padding: 16px; }
.pptx-preview-wrapper { margin: 0 auto; background: transparent !important; }
.pptx-preview-slide-wrapper {
  margin: 0 auto 16px;
  box-shadow: 0 4px 18px rgba(20, 17, 16, 0.16);
}
`;
const MIN_WIDTH = 480;
const PAGE_PADDING = 32;

/** A slide deck, repaired first, drawn as a list of slides one under another. */
export function PptxPreview({ bytes, scrollKey }: { bytes: Uint8Array; scrollKey: string }) {
  const { t } = useTranslation('inspector');
  const host = useRef<HTMLDivElement>(null);
  const [state, setState] = useState<RenderState>({ phase: 'rendering' });
  useEffect(() => {
    const element = host.current;
    if (!element) return;
    const page = officePage(element, STYLE);
    let current = true;
    let previewer: { destroy(): void } | null = null;
    void (async () => {
      try {
        const [renderer, { normalizePptxForPreview }, { encodeZipBase64InBrowser }] =
          await Promise.all([
            import('pptx-preview'),
            import('./pptxRepair'),
            import('./zipBase64'),
          ]);
        encodeZipBase64InBrowser();
        await checkOfficeArchive(bytes, undefined, OFFICE_LIMITS, XML_DEPTH_LIMIT);
        if (!current) return;
        const repaired = await normalizePptxForPreview(bytes);
        if (!current) return;
        const width = Math.max(element.clientWidth - PAGE_PADDING, MIN_WIDTH);
        const started = renderer.init(page, { width, mode: 'list' });
        previewer = started;
        await started.preview(repaired.slice().buffer);
        if (!current) return;
        dropUnsafeLinks(page);
        setState({ phase: 'done' });
      } catch (error) {
        if (current)
          setState({
            phase: 'failed',
            message: failureMessage(t, 'office.pptxRenderError', error),
          });
      }
    })();
    return () => {
      current = false;
      previewer?.destroy();
      page.replaceChildren();
    };
  }, [bytes, t]);
  return <OfficeFrame host={host} state={state} scrollKey={scrollKey} />;
}
