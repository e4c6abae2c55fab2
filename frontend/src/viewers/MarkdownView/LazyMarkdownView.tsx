import { lazy, Suspense } from 'react';
import type { MarkdownViewProps } from './MarkdownView';

// The Markdown stack is its own chunk, fetched as soon as this module loads; until it is there a
// text shows as plain lines rather than nothing.
let loaded: typeof import('./MarkdownView') | null = null;
const loading = import('./MarkdownView').then((module) => (loaded = module));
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

/** As the loaded view's: until the chunk is there, answers show as plain lines, ready at once. */
export function prepareAnswers(texts: readonly string[], deadline: number): boolean {
  return loaded ? loaded.prepareAnswers(texts, deadline) : true;
}
