import { useLayoutEffect, useRef, type ReactNode, type RefObject } from 'react';
import { useTranslation } from 'react-i18next';
import type { TFunction } from 'i18next';
import { PartTooDeepError } from './officeArchive';
import { rememberedScroll, rememberScroll } from '../FilePreview/previewScroll';
import { Spinner } from '../../ui/Spinner/Spinner';
import './OfficePreview.css';

export type RenderState =
  { phase: 'rendering' } | { phase: 'done' } | { phase: 'failed'; message: string };

/**
 * The scrolling frame around an office page: the rendering note or the error above it, the host of
 * the isolated page, and what the preview adds below. The scroll position is kept under the key.
 */
export function OfficeFrame({
  host,
  state,
  scrollKey,
  header,
  footer,
}: {
  host: RefObject<HTMLDivElement | null>;
  state: RenderState;
  scrollKey: string;
  header?: ReactNode;
  footer?: ReactNode;
}) {
  const { t } = useTranslation('inspector');
  const scroller = useRef<HTMLDivElement>(null);
  const done = state.phase === 'done';
  useLayoutEffect(() => {
    const element = scroller.current;
    const saved = rememberedScroll(scrollKey);
    if (element && done && saved !== undefined) element.scrollTop = saved;
  }, [done, scrollKey]);
  return (
    <div className="office-preview">
      {header}
      {state.phase === 'rendering' && (
        <p className="office-preview__status" role="status">
          <Spinner />
          {t('office.rendering')}
        </p>
      )}
      {state.phase === 'failed' && (
        <p className="office-preview__status office-preview__status--error" role="alert">
          {state.message}
        </p>
      )}
      <div
        ref={scroller}
        className="office-preview__scroller"
        data-hscroll=""
        onScroll={(event) => rememberScroll(scrollKey, event.currentTarget.scrollTop)}
      >
        <div ref={host} className="office-preview__host" hidden={state.phase === 'failed'} />
      </div>
      {footer}
    </div>
  );
}

export const messageOf = (error: unknown) =>
  error instanceof Error ? error.message : String(error);

/** The line shown when a file is not drawn: why it was refused, or what the renderer said. */
export function failureMessage(
  t: TFunction<'inspector'>,
  key: 'office.docxRenderError' | 'office.pptxRenderError',
  error: unknown,
): string {
  if (error instanceof PartTooDeepError)
    return t('office.tooDeep', { part: error.part, limit: error.limit });
  return t(key, { message: messageOf(error) });
}
