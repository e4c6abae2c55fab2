import { lazy, Suspense } from 'react';
import type { MarkdownViewProps } from './MarkdownView';

// The Markdown stack is its own chunk, fetched as soon as this module loads; until it is there a
// text shows as plain lines rather than nothing.
const loading = import('./MarkdownView');
const LoadedMarkdownView = lazy(() => loading.then((module) => ({ default: module.MarkdownView })));

const plainLines = { whiteSpace: 'pre-wrap' } as const;

export function MarkdownView(props: MarkdownViewProps) {
  return (
    <Suspense
      fallback={
        <div className={`markdown markdown--${props.variant ?? 'chat'}`} style={plainLines}>
          {props.text}
        </div>
      }
    >
      <LoadedMarkdownView {...props} />
    </Suspense>
  );
}
