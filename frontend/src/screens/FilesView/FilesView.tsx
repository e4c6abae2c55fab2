import { ChevronRight, FolderOpen } from 'lucide-react';
import { useEffect, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { errorText } from '../../bridge/channel';
import { listDir, workspaceBase } from '../../bridge/commands';
import { runMode } from '../../bridge/runMode';
import { lastComponent } from '../../core/fileKinds';
import {
  historyTargetFor,
  searchScope,
  sizeText,
  type FolderEntry,
  type HistoryTarget,
} from '../../core/filesBrowsing';
import { EntryIcon } from './entryIcon';
import { FileEntryMenu } from './FileEntryMenu';
import { FileViewer } from './FileViewer';
import { FolderCrumbs } from './FolderCrumbs';
import { SavedResultsSearch, type ArtifactRow, type OpenedVersion } from './SavedResultsSearch';
import { useFolderListing } from './useFolderListing';
import './FilesView.css';

interface Selection {
  entry: FolderEntry;
  archived?: { version: number };
  history?: HistoryTarget | null;
}

const parentOf = (path: string) => path.split('/').slice(0, -1).join('/');

export function useNarrowWindow(): boolean {
  const query = '(max-width: 768px)';
  const [narrow, setNarrow] = useState(() => window.matchMedia?.(query).matches ?? false);
  useEffect(() => {
    if (!window.matchMedia) return;
    const list = window.matchMedia(query);
    const changed = () => setNarrow(list.matches);
    list.addEventListener('change', changed);
    return () => list.removeEventListener('change', changed);
  }, []);
  return narrow;
}

/** The file explorer over the base folder, with a preview beside the list. */
export function FilesView({
  onOpenFile,
  onClose,
}: {
  onOpenFile?: (entry: FolderEntry) => void;
  onClose?: () => void;
}) {
  const { t } = useTranslation('pages');
  const available = runMode.desktop || runMode.browserMode;
  const { folder, entries, loading, error, go } = useFolderListing('base', 'base');
  const [base, setBase] = useState<string | null>(null);
  const [selection, setSelection] = useState<Selection | null>(null);
  const narrow = useNarrowWindow();

  useEffect(() => {
    void workspaceBase().then(setBase);
  }, []);

  if (!available)
    return (
      <main className="files-view files-view--unavailable">
        <h1 className="visually-hidden">{t('files.title')}</h1>
        <p className="files-view__hint">{t('filesView.desktopOnly')}</p>
      </main>
    );

  const goTo = (next: string) => {
    setSelection(null);
    go(next);
  };
  const open = (entry: FolderEntry) => {
    if (onOpenFile) return onOpenFile(entry);
    setSelection({ entry });
  };
  const openRow = async (row: ArtifactRow): Promise<string | null> => {
    const baseRel = row.baseRel;
    if (!baseRel) return null;
    try {
      const listed = (await listDir(parentOf(baseRel), 'base')) as FolderEntry[];
      const entry = listed.find((item) => item.path === baseRel);
      if (!entry || entry.isDir) return t('filesView.noLongerAvailable');
      go(parentOf(baseRel));
      setSelection({ entry, history: { workspace: row.workspace, path: row.path } });
      return null;
    } catch (failure) {
      return errorText(failure);
    }
  };
  const openVersion = (version: OpenedVersion) =>
    setSelection({
      entry: {
        path: version.baseRel,
        name: version.name,
        isDir: false,
        size: version.size,
        modified: version.modified,
      },
      archived: { version: version.version },
      history: null,
    });

  const baseName = base ? lastComponent(base.replace(/[/\\]+$/, '')) : t('files.title');
  const showList = !(narrow && selection && !onOpenFile);

  let preview: ReactNode = null;
  if (!onOpenFile) {
    if (selection) {
      const { entry, archived } = selection;
      const history =
        selection.history !== undefined
          ? selection.history
          : base
            ? historyTargetFor(entry.path, base)
            : null;
      preview = (
        <FileViewer
          entry={entry}
          root="base"
          archived={!!archived}
          history={history}
          onClose={() => setSelection(null)}
          controls={
            archived && (
              <span className="files-view__version-badge">
                {t('filesView.version', { version: archived.version })}
              </span>
            )
          }
        />
      );
    } else if (!narrow) {
      preview = (
        <div className="files-view__empty-preview">
          <FolderOpen aria-hidden="true" />
          <p>{t('filesView.selectFile')}</p>
        </div>
      );
    }
  }

  return (
    <main className="files-view" data-pane={onOpenFile ? '' : undefined}>
      {!onOpenFile && <h1 className="visually-hidden">{t('files.title')}</h1>}
      {showList && (
        <section className="files-view__list" aria-label={t('files.title')}>
          <FolderCrumbs
            base={base}
            baseName={baseName}
            folder={folder}
            onGo={goTo}
            onClose={onClose}
          />
          <SavedResultsSearch
            scope={searchScope(folder)}
            withVersions={!onOpenFile}
            onOpenRow={openRow}
            onOpenVersion={openVersion}
          />
          <EntryList
            entries={entries}
            loading={loading}
            error={error}
            root="base"
            selected={selection?.entry.path ?? null}
            onFolder={(entry) => goTo(entry.path)}
            onFile={open}
          />
        </section>
      )}
      {preview && <section className="files-view__preview">{preview}</section>}
    </main>
  );
}

export function EntryList({
  entries,
  loading,
  error,
  root,
  selected,
  onFolder,
  onFile,
}: {
  entries: FolderEntry[];
  loading: boolean;
  error: string | null;
  root: string;
  selected: string | null;
  onFolder: (entry: FolderEntry) => void;
  onFile: (entry: FolderEntry) => void;
}) {
  const { t } = useTranslation('pages');
  if (loading) return <p className="files-view__hint">{t('filesView.loading')}</p>;
  if (error) return <p className="files-view__error">{error}</p>;
  if (entries.length === 0) return <p className="files-view__hint">{t('filesView.empty')}</p>;
  return (
    <ul className="files-view__entries">
      {entries.map((entry) => (
        <li key={entry.path}>
          <FileEntryMenu entry={entry} root={root}>
            <button
              type="button"
              className="files-view__entry"
              aria-current={selected === entry.path || undefined}
              onClick={() => (entry.isDir ? onFolder(entry) : onFile(entry))}
            >
              <span className="files-view__entry-icon">
                <EntryIcon entry={entry} />
              </span>
              <span className="files-view__entry-name">{entry.name}</span>
              {entry.isDir ? (
                <ChevronRight className="files-view__chevron" aria-hidden="true" />
              ) : (
                <span className="files-view__size">{sizeText(entry.size)}</span>
              )}
            </button>
          </FileEntryMenu>
        </li>
      ))}
    </ul>
  );
}
