import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { XML_DEPTH_LIMIT } from '../../core/nestingDepth';
import { checkOfficeArchive, OFFICE_LIMITS } from './officeArchive';
import { OfficeFrame, failureMessage, type RenderState } from './OfficeFrame';
import { dropFetchingStyles, dropUnsafeLinks, officePage } from './officeSurface';

/** Page margin kept around the document's section when it is scaled to the pane. */
const FIT_MARGIN = 40;

/** A Word document drawn into its own page, scaled down to the pane's width. */
export function DocxPreview({ bytes, scrollKey }: { bytes: Uint8Array; scrollKey: string }) {
  const { t } = useTranslation('inspector');
  const host = useRef<HTMLDivElement>(null);
  const [state, setState] = useState<RenderState>({ phase: 'rendering' });
  useEffect(() => {
    const element = host.current;
    if (!element) return;
    const page = officePage(element, '');
    let current = true;
    let observer: ResizeObserver | null = null;
    void (async () => {
      try {
        const { renderAsync } = await import('docx-preview');
        await checkOfficeArchive(bytes, undefined, OFFICE_LIMITS, XML_DEPTH_LIMIT);
        if (!current) return;
        // Drawn apart first, so that nothing the file's styles name is fetched before they are
        // checked. An embedded HTML part would be drawn into a frame of our own origin, where its
        // script could reach the bridge: such parts are left out.
        const drawn = document.createElement('div');
        await renderAsync(bytes, drawn, drawn, { inWrapper: true, renderAltChunks: false });
        if (!current) return;
        dropFetchingStyles(drawn);
        dropUnsafeLinks(drawn);
        page.append(...drawn.childNodes);
        const wrapper = page.querySelector<HTMLElement>('.docx-wrapper');
        const section = wrapper?.querySelector<HTMLElement>('section');
        if (wrapper && section) {
          const fit = () => {
            const zoom = Math.min(1, element.clientWidth / (section.offsetWidth + FIT_MARGIN));
            wrapper.style.setProperty('zoom', String(zoom));
          };
          fit();
          observer = new ResizeObserver(fit);
          observer.observe(element);
        }
        setState({ phase: 'done' });
      } catch (error) {
        if (current)
          setState({
            phase: 'failed',
            message: failureMessage(t, 'office.docxRenderError', error),
          });
      }
    })();
    return () => {
      current = false;
      observer?.disconnect();
      page.replaceChildren();
    };
  }, [bytes, t]);
  return <OfficeFrame host={host} state={state} scrollKey={scrollKey} />;
}
