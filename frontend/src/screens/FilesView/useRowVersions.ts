import { useState } from 'react';
import { errorText } from '../../bridge/channel';
import { artifactCompare, artifactVersions } from '../../bridge/commands';
import type { ArtifactRow, VersionRow } from './savedResults';

/** The one result row whose versions are open, those versions, and which were compared. */
export function useRowVersions(onError: (message: string) => void) {
  const [openRow, setOpenRow] = useState<number | null>(null);
  const [versions, setVersions] = useState<VersionRow[] | null>(null);
  const [compared, setCompared] = useState<Record<number, boolean>>({});

  const toggle = (index: number, row: ArtifactRow) => {
    if (openRow === index) return setOpenRow(null);
    setOpenRow(index);
    setVersions(null);
    setCompared({});
    artifactVersions(row.workspace, row.path)
      .then((listed) => setVersions(listed as VersionRow[]))
      .catch((failure: unknown) => {
        setVersions([]);
        onError(errorText(failure));
      });
  };

  const compare = async (row: ArtifactRow, version: number) => {
    try {
      const same = await artifactCompare(row.workspace, row.path, version);
      setCompared((shown) => ({ ...shown, [version]: same === true }));
    } catch (failure) {
      onError(errorText(failure));
    }
  };

  return { openRow, versions, compared, toggle, compare, close: () => setOpenRow(null) };
}
