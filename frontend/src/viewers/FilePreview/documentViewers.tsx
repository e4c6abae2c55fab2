// The viewers of office documents, delimited tables, molecules and 3D models, each loaded with its
// libraries when a file of its kind is first shown.
import { lazy, Suspense, type ReactNode } from 'react';
import type { PreviewKind } from '../../core/fileKinds';

const DocxPreview = lazy(() =>
  import('../OfficePreview/DocxPreview').then((module) => ({ default: module.DocxPreview })),
);
const XlsxPreview = lazy(() =>
  import('../OfficePreview/XlsxPreview').then((module) => ({ default: module.XlsxPreview })),
);
const PptxPreview = lazy(() =>
  import('../OfficePreview/PptxPreview').then((module) => ({ default: module.PptxPreview })),
);
const DelimitedFile = lazy(() =>
  import('../TableView/DelimitedFile').then((module) => ({ default: module.DelimitedFile })),
);
const MoleculeViewer = lazy(() =>
  import('../MoleculeViewer/MoleculeViewer').then((module) => ({ default: module.MoleculeViewer })),
);
const MeshViewer = lazy(() =>
  import('../MeshViewer/MeshViewer').then((module) => ({ default: module.MeshViewer })),
);

export interface DocumentViewerInput {
  kind: PreviewKind;
  tab: 'preview' | 'code';
  bytes: Uint8Array | null;
  text: string | null;
  filename: string;
  path: string;
  /** Shown when the content the viewer needs is not there. */
  unavailable: () => ReactNode;
  loading: ReactNode;
}

/** The viewer for the file, or undefined when its kind (or tab) is not one of these. */
export function documentViewer(input: DocumentViewerInput): ReactNode | undefined {
  const { kind, bytes, text, filename, path } = input;
  let viewer: ReactNode;
  const scrollKey = `office:${path}`;
  if (kind === 'docx' || kind === 'xlsx' || kind === 'pptx') {
    if (!bytes) return input.unavailable();
    const Preview = { docx: DocxPreview, xlsx: XlsxPreview, pptx: PptxPreview }[kind];
    viewer = <Preview bytes={bytes} scrollKey={scrollKey} />;
  } else if (kind === 'mesh') {
    if (!bytes) return input.unavailable();
    viewer = <MeshViewer filename={filename} bytes={bytes} />;
  } else if (kind === 'molecule' && input.tab === 'preview') {
    if (text === null) return input.unavailable();
    viewer = <MoleculeViewer filename={filename} text={text} />;
  } else if (kind === 'table' && text !== null) {
    viewer = <DelimitedFile filename={filename} text={text} />;
  } else return undefined;
  return <Suspense fallback={input.loading}>{viewer}</Suspense>;
}
