import { useRef, useState, type PointerEvent as ReactPointerEvent, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { runMode } from '../../bridge/runMode';
import { extensionOf, type FileData } from '../../core/fileKinds';
import type { HistoryTarget } from '../../core/filesBrowsing';
import type { EditorCommands } from '../CodeEditor/editorHandle';
import { HistoryPanel } from '../../components/HistoryPanel/HistoryPanel';
import { FileActions } from './FileActions';
import { FileContent, type Tab } from './FileContent';
import { FileEditor } from './FileEditor';
import { LargeFilePanel } from './LargeFilePanel';
import { isTooLarge } from './loadFile';
import { PreviewBody } from './PreviewBody';
import { PreviewHeader } from './PreviewHeader';
import { previewRequest } from './previewRequest';
import { PreviewSpinner } from './PreviewSpinner';
import { SaveFailure, VersionRefusal } from './SaveFailure';
import { useDraftSaver } from './useDraftSaver';
import { useFileOpeners } from './useFileOpeners';
import { useHistoryToggle } from './useHistoryToggle';
import { useLoadedFile } from './useLoadedFile';
import { useWorkspaceWait } from './useWorkspaceWait';
import './FilePreview.css';

export interface FilePreviewProps {
  data: FileData;
  workspaceDirectory?: string;
  onClose?: () => void;
  controls?: ReactNode;
  collapsed?: boolean;
  embedded?: boolean;
  compactHeader?: boolean;
  startEditing?: boolean;
  archived?: boolean;
  history?: HistoryTarget | null;
  title?: string;
  onTitlePointerDown?: (event: ReactPointerEvent<HTMLElement>) => void;
  detachedDirectory?: string;
}

/** One file of a workspace, with the header of actions every host shares. */
export function FilePreview({
  data,
  workspaceDirectory,
  onClose,
  controls,
  collapsed = false,
  embedded = false,
  compactHeader = false,
  startEditing = false,
  archived = false,
  history,
  title,
  onTitlePointerDown,
  detachedDirectory,
}: FilePreviewProps) {
  const { t } = useTranslation('inspector');
  const { path, filename } = data;
  const root = data.root ?? null;
  const waiting = useWorkspaceWait(root, workspaceDirectory, detachedDirectory);
  const { request, fileKey } = previewRequest(data, workspaceDirectory, detachedDirectory);
  const kind = request.kind;
  const { historyOpen, offersHistory, toggleHistory } = useHistoryToggle(
    fileKey,
    history,
    archived,
  );
  const [tab, setTab] = useState<Tab>(kind === 'text' || startEditing ? 'code' : 'preview');
  const { saver, state: draft } = useDraftSaver(request, startEditing, fileKey);
  const editorHandle = useRef<EditorCommands | null>(null);

  const loadKey = `${fileKey}:${kind}`;
  const { loading, loaded } = useLoadedFile(request, loadKey, waiting, saver);

  const text = draft.text ?? loaded.text;
  const canEdit =
    runMode.desktopApp && !detachedDirectory && !archived && text !== null && !waiting;
  const editing = canEdit && draft.draft !== null && !historyOpen;
  const language = data.language ?? (extensionOf(filename) || undefined);

  const { openInWindow, openExternally, imageUrl } = useFileOpeners({
    path,
    filename,
    root,
    title,
    workspaceDirectory,
    detachedDirectory,
    downloadUrl: loaded.downloadUrl,
    waiting,
  });

  const shownTitle = title || path || filename;
  const tooltip = title || (path !== filename ? path : filename);

  return (
    <section
      className="file-preview"
      data-embedded={embedded || undefined}
      data-compact={compactHeader || undefined}
      aria-label={shownTitle}
    >
      <PreviewHeader
        shownTitle={shownTitle}
        tooltip={tooltip}
        onTitlePointerDown={onTitlePointerDown}
        artifact={startEditing ? null : data.artifact}
        kind={kind}
        editing={editing}
        tab={tab}
        setTab={setTab}
      >
        <FileActions
          canEdit={canEdit}
          historyOpen={historyOpen}
          offersHistory={offersHistory}
          onToggleHistory={toggleHistory}
          startEditing={startEditing}
          draft={draft}
          saver={saver}
          text={text}
          detachedDirectory={detachedDirectory}
          downloadUrl={loaded.downloadUrl}
          waiting={waiting}
          openInWindow={openInWindow}
          controls={controls}
          onClose={onClose}
        />
      </PreviewHeader>
      {!collapsed && <VersionRefusal draft={draft} saver={saver} />}
      {!collapsed && (
        <PreviewBody path={path} history={historyOpen} text={text} drawn={`${tab}\n${editing}`}>
          {historyOpen ? (
            <HistoryPanel
              path={history?.path ?? path}
              {...(language ? { language } : {})}
              {...(history ? { workspace: history.workspace } : {})}
            />
          ) : waiting ? (
            <PreviewSpinner text={t('filePreview.waitingWorkspace', { filename })} />
          ) : loading ? (
            <PreviewSpinner text={t('filePreview.loading', { filename })} />
          ) : draft.error && !editing ? (
            <p className="file-preview__error">{draft.error}</p>
          ) : isTooLarge(loaded.error) ? (
            <LargeFilePanel
              filename={filename}
              path={path}
              root={root}
              onOpenExternally={openExternally}
            />
          ) : loaded.error ? (
            <p className="file-preview__error">{loaded.error}</p>
          ) : editing ? (
            <>
              {draft.error && (
                <SaveFailure
                  error={draft.error}
                  saving={draft.saving}
                  onRetry={() => void saver.save()}
                />
              )}
              <FileEditor
                kind={kind}
                draft={draft.draft}
                language={language}
                filename={filename}
                onChange={(next) => saver.edit(next)}
                onSave={() => void saver.save()}
                editorHandle={editorHandle}
              />
            </>
          ) : (
            <FileContent
              kind={kind}
              tab={tab}
              loaded={loaded}
              text={text}
              language={data.language}
              filename={filename}
              path={path}
              imageUrl={imageUrl}
              onOpenExternally={openExternally}
            />
          )}
        </PreviewBody>
      )}
    </section>
  );
}
