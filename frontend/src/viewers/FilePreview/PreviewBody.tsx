import { useEffect, useLayoutEffect, useRef, type ReactNode } from 'react';
import { ErrorBoundary } from '../../ui/ErrorBoundary/ErrorBoundary';
import {
  rememberedScroll,
  rememberScroll,
  scrollKey,
  wheelOverSidewaysChild,
} from './previewScroll';

/**
 * The scrolling body: remembers where each file was scrolled to. A view that fails to draw shows
 * the file's `text` as written, until the file or what is `drawn` of it changes.
 */
export function PreviewBody({
  path,
  history,
  text,
  drawn,
  children,
}: {
  path: string;
  history: boolean;
  text: string | null;
  drawn: string;
  children: ReactNode;
}) {
  const body = useRef<HTMLDivElement>(null);
  const key = scrollKey(path, history);
  useLayoutEffect(() => {
    const element = body.current;
    if (!element) return;
    const saved = rememberedScroll(key);
    if (saved === undefined) return;
    const restore = () => {
      if (element.clientHeight > 0 && element.scrollHeight > saved) {
        element.scrollTop = saved;
        return true;
      }
      return false;
    };
    if (restore()) return;
    const observer = new ResizeObserver(() => restore() && observer.disconnect());
    observer.observe(element);
    for (const child of element.children) observer.observe(child);
    return () => observer.disconnect();
  });
  useEffect(() => {
    const element = body.current;
    if (!element) return;
    const onWheel = (event: WheelEvent) => {
      if (wheelOverSidewaysChild(element, event)) event.preventDefault();
    };
    element.addEventListener('wheel', onWheel, { passive: false });
    return () => element.removeEventListener('wheel', onWheel);
  }, []);
  return (
    <div
      ref={body}
      className="file-preview__body scroll"
      onScroll={(event) => rememberScroll(key, event.currentTarget.scrollTop)}
    >
      <ErrorBoundary kind="viewer" raw={text} resetKey={`${path}\n${history}\n${drawn}`}>
        {children}
      </ErrorBoundary>
    </div>
  );
}
