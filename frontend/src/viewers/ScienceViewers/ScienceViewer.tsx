// The viewers of scientific files, each loaded as its own chunk when a file of its kind is shown.
import { lazy, Suspense } from 'react';
import type { PreviewKind } from '../../core/fileKinds';

const BYTE_VIEWERS = {
  fits: lazy(() => import('./FitsViewer')),
  dos: lazy(() => import('./DosViewer')),
  bands: lazy(() => import('./BandViewer')),
};
const TEXT_VIEWERS = {
  genome: lazy(() => import('./GenomeViewer')),
  qcode: lazy(() => import('./CodingViewer')),
  phase: lazy(() => import('./PhaseViewer')),
  anomaly: lazy(() => import('./AnomalyViewer')),
};

export const isScienceKind = (kind: PreviewKind) => kind in BYTE_VIEWERS || kind in TEXT_VIEWERS;

/** The viewer of a scientific file, or null when its content is not at hand. */
export function ScienceViewer({
  kind,
  filename,
  text,
  bytes,
}: {
  kind: PreviewKind;
  filename: string;
  text: string | null;
  bytes: Uint8Array | null;
}) {
  let viewer = null;
  if (kind in BYTE_VIEWERS && bytes) {
    const Viewer = BYTE_VIEWERS[kind as keyof typeof BYTE_VIEWERS];
    viewer = <Viewer filename={filename} bytes={bytes} />;
  } else if (kind in TEXT_VIEWERS && text !== null) {
    const Viewer = TEXT_VIEWERS[kind as keyof typeof TEXT_VIEWERS];
    viewer = <Viewer filename={filename} text={text} />;
  }
  return viewer && <Suspense fallback={null}>{viewer}</Suspense>;
}
