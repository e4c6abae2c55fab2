import { ChevronRight, FolderOpen, X } from 'lucide-react';
import { useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { runMode } from '../../bridge/runMode';
import { lastComponent } from '../../core/fileKinds';
import type { FolderEntry } from '../../core/filesBrowsing';
import { useSessionStore } from '../../stores/session';
import { IconButton } from '../../ui/IconButton/IconButton';
import { Tooltip } from '../../ui/Tooltip/Tooltip';
import { FileViewer } from './FileViewer';
import { EntryList } from './FilesView';
import { useFolderListing } from './useFolderListing';
import './FilesView.css';

/** The files of one conversation's folder, beside the conversation. */
export function SessionFilesPanel({
  sessionId,
  directory,
  onClose,
  controls,
}: {
  sessionId: string;
  directory: string | null;
  onClose: () => void;
  controls?: ReactNode;
}) {
  const { t } = useTranslation('pages');
  const activeWorkspace = useSessionStore((state) => state.workspace);
  const folderPath = directory ?? activeWorkspace ?? '';
  const { folder, entries, loading, error, go } = useFolderListing(
    `session:${sessionId}`,
    'workspace',
    runMode.browserMode ? directory : null,
  );
  const [opened, setOpened] = useState<FolderEntry | null>(null);
  const segments = folder === '' ? [] : folder.split('/');

  if (opened) return <FileViewer entry={opened} root="workspace" onClose={() => setOpened(null)} />;
  return (
    <section className="session-files" aria-label={t('filesView.sessionFolder')}>
      <header className="session-files__header">
        <FolderOpen className="files-view__folder-icon" aria-hidden="true" />
        <Tooltip label={folderPath}>
          <div className="session-files__title">
            <strong>{lastComponent(folderPath.replace(/[/\\]+$/, ''))}</strong>
            <span>{t('filesView.sessionFolder')}</span>
          </div>
        </Tooltip>
        {controls}
        <IconButton size="sm" label={t('filesView.closeFiles')} icon={<X />} onClick={onClose} />
      </header>
      {segments.length > 0 && (
        <nav className="files-view__crumbs" aria-label={t('filesView.location')}>
          <button type="button" className="files-view__crumb" onClick={() => go('')}>
            {lastComponent(folderPath.replace(/[/\\]+$/, ''))}
          </button>
          {segments.map((segment, index) => (
            <span key={index} className="files-view__crumb-step">
              <ChevronRight aria-hidden="true" />
              <button
                type="button"
                className="files-view__crumb"
                onClick={() => go(segments.slice(0, index + 1).join('/'))}
              >
                {segment}
              </button>
            </span>
          ))}
        </nav>
      )}
      <EntryList
        entries={entries}
        loading={loading}
        error={error}
        root="workspace"
        selected={null}
        onFolder={(entry) => go(entry.path)}
        onFile={setOpened}
      />
    </section>
  );
}
