import { lazy, Suspense } from 'react';
import { Spinner } from '../../ui/Spinner/Spinner';
import type { FilePreviewProps } from './FilePreview';
import './LazyFilePreview.css';

// The preview carries the highlighter and every viewer: it loads with the first file shown, so the
// first screen does not wait for it.
const LoadedFilePreview = lazy(() =>
  import('./FilePreview').then((module) => ({ default: module.FilePreview })),
);

export function FilePreview(props: FilePreviewProps) {
  return (
    <Suspense
      fallback={
        <div className="file-preview-loading">
          <Spinner />
        </div>
      }
    >
      <LoadedFilePreview {...props} />
    </Suspense>
  );
}
