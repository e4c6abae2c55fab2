import { AppWindow, Download, History, X } from 'lucide-react';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { runMode } from '../../bridge/runMode';
import { IconButton } from '../../ui/IconButton/IconButton';
import { EditingControls } from './EditingControls';
import type { useDraftSaver } from './useDraftSaver';

type DraftSaver = ReturnType<typeof useDraftSaver>;

interface FileActionsProps {
  canEdit: boolean;
  historyOpen: boolean;
  offersHistory: boolean;
  onToggleHistory: () => void;
  startEditing: boolean;
  draft: DraftSaver['state'];
  saver: DraftSaver['saver'];
  text: string | null;
  detachedDirectory?: string;
  downloadUrl: string | null;
  waiting: boolean;
  openInWindow: () => Promise<void>;
  controls?: ReactNode;
  onClose?: () => void;
}

/** The header's actions: editing, history, download or a window of its own, the host's, close. */
export function FileActions({
  canEdit,
  historyOpen,
  offersHistory,
  onToggleHistory,
  startEditing,
  draft,
  saver,
  text,
  detachedDirectory,
  downloadUrl,
  waiting,
  openInWindow,
  controls,
  onClose,
}: FileActionsProps) {
  const { t } = useTranslation('inspector');
  return (
    <>
      {canEdit && !historyOpen && (
        <EditingControls
          autosave={startEditing}
          draft={draft}
          text={text}
          onEdit={() => saver.startEditing()}
          onSave={() => void saver.save()}
          onStop={() => saver.stopEditing()}
          onReload={() => void saver.reload()}
        />
      )}
      {offersHistory && (
        <IconButton
          size="sm"
          label={t('filePreview.historyTitle')}
          aria-label={t('filePreview.historyAria')}
          pressed={historyOpen}
          icon={<History />}
          onClick={onToggleHistory}
        />
      )}
      {!detachedDirectory && runMode.browserMode && (
        <IconButton
          size="sm"
          label={t('filePreview.download')}
          icon={<Download />}
          disabled={!downloadUrl}
          onClick={() => downloadUrl && window.open(downloadUrl, '_blank', 'noopener')}
        />
      )}
      {!detachedDirectory && runMode.desktopApp && (
        <IconButton
          size="sm"
          label={t('filePreview.openInTamsuTitle')}
          aria-label={t('filePreview.openInTamsu')}
          icon={<AppWindow />}
          disabled={waiting}
          onClick={() => void openInWindow()}
        />
      )}
      {controls}
      {onClose && (
        <IconButton
          size="sm"
          label={detachedDirectory ? t('viewer.close') : t('shell.closeInspector')}
          icon={<X />}
          onClick={onClose}
        />
      )}
    </>
  );
}
