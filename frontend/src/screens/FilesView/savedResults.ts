import { lastComponent } from '../../core/fileKinds';

export interface ArtifactRow {
  workspace: string;
  path: string;
  baseRel?: string | null;
  version: number;
  sessionId?: string | null;
  runId?: string | null;
}

export interface VersionRow {
  version: number;
  ts: number;
  snapshot?: { size?: number } | null;
  runId?: string | null;
  sessionId?: string | null;
}

export interface OpenedVersion {
  baseRel: string;
  name: string;
  size: number;
  modified: number;
  version: number;
}

export const rowsOf = (page: unknown): { rows: ArtifactRow[]; total: number } => {
  const value = (page ?? {}) as { rows?: unknown; total?: unknown };
  const rows = Array.isArray(value.rows) ? (value.rows as ArtifactRow[]) : [];
  return { rows, total: typeof value.total === 'number' ? value.total : rows.length };
};

export const folderName = (path: string) => lastComponent(path.replace(/[/\\]+$/, ''));
