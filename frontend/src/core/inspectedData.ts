import { inspectorDataFor, type ArtifactRef, type FileData } from './fileKinds';

/** What the inspector shows of a reference; notebooks wait for the notebook view. */
export function inspectedData(ref: ArtifactRef): FileData | null {
  const data = inspectorDataFor(ref);
  return data.variant === 'file' ? data : null;
}
