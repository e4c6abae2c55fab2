import {
  AppWindow,
  Check,
  Download,
  History,
  Pencil,
  RotateCcw,
  Save,
  TriangleAlert,
  Undo2,
  X,
} from 'lucide-react';
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type PointerEvent as ReactPointerEvent,
  type ReactNode,
} from 'react';
import { useTranslation } from 'react-i18next';
import { errorText } from '../../bridge/channel';
import { absolutePath, openPath, previewDetachedUrl, previewUrl } from '../../bridge/commands';
import { runMode } from '../../bridge/runMode';
import { openViewerWindow } from '../../bridge/viewerWindow';
import {
  extensionOf,
  hasSourceTab,
  previewKind,
  type FileData,
  type PreviewKind,
} from '../../core/fileKinds';
import type { HistoryTarget } from '../../core/filesBrowsing';
import { samePath } from '../../core/normalizedPath';
import { useSessionStore } from '../../stores/session';
import { showErrorToast } from '../../stores/toasts';
import { Button } from '../Button/Button';
import { CodeEditor } from '../CodeEditor/CodeEditor';
import type { EditorCommands } from '../CodeEditor/editorHandle';
import { CodeView } from '../CodeView/CodeView';
import { HistoryPanel } from '../HistoryPanel/HistoryPanel';
import { IconButton } from '../IconButton/IconButton';
import { MarkdownToolbar } from '../MarkdownToolbar/MarkdownToolbar';
import { isScienceKind, ScienceViewer } from '../ScienceViewers/ScienceViewer';
import { Tooltip } from '../Tooltip/Tooltip';
import { documentViewer } from './documentViewers';
import { LargeFilePanel } from './LargeFilePanel';
import { isTooLarge, loadFile, type LoadedFile, type LoadRequest } from './loadFile';
import { MarkdownDocument } from './MarkdownDocument';
import { PdfView } from './PdfView';
import {
  rememberedScroll,
  rememberScroll,
  scrollKey,
  wheelOverSidewaysChild,
} from './previewScroll';
import { useDraftSaver } from './useDraftSaver';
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

type Tab = 'preview' | 'code';

const EMPTY: LoadedFile = {
  url: null,
  downloadUrl: null,
  text: null,
  bytes: null,
  notice: null,
  error: null,
};

/** Kinds whose own viewers come with the scientific viewers; until then they show their source. */
const VIEWER_KINDS = new Set<PreviewKind>([
  'docx',
  'xlsx',
  'pptx',
  'mesh',
  'fits',
  'dos',
  'bands',
  'qcode',
  'anomaly',
  'phase',
  'molecule',
  'genome',
  'table',
]);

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
  const kind = previewKind(filename || path);
  const activeWorkspace = useSessionStore((state) => state.workspace);
  const waiting =
    !runMode.browserMode &&
    !detachedDirectory &&
    root !== 'base' &&
    !!workspaceDirectory &&
    !!activeWorkspace &&
    !samePath(workspaceDirectory, activeWorkspace);

  const request: LoadRequest = {
    path,
    root,
    kind,
    content: data.content,
    workspaceDirectory,
    detachedDirectory,
  };
  const fileKey = JSON.stringify([path, data.content, root, workspaceDirectory, detachedDirectory]);
  const historyKey = `${fileKey}:${JSON.stringify(history ?? null)}`;
  // Kept with the file it was opened for, so another file (or target) starts with it closed.
  const [historyFor, setHistoryFor] = useState<string | null>(null);
  const historyOpen = historyFor === historyKey;
  const offersHistory = !archived && history !== null;
  const [result, setResult] = useState<{ key: string; loaded: LoadedFile } | null>(null);
  const [tab, setTab] = useState<Tab>(kind === 'text' || startEditing ? 'code' : 'preview');
  const { saver, state: draft } = useDraftSaver(request, startEditing, fileKey);
  const editorHandle = useRef<EditorCommands | null>(null);

  const loadKey = `${fileKey}:${kind}`;
  const loading = !waiting && result?.key !== loadKey;
  const loaded = result?.key === loadKey ? result.loaded : { ...EMPTY, text: data.content ?? null };
  useEffect(() => {
    if (waiting) return;
    let current = true;
    void loadFile(request).then((answer) => {
      if (!current) return;
      setResult({ key: loadKey, loaded: answer });
      if (answer.text !== null) saver.loaded(answer.text);
    });
    return () => {
      current = false;
    };
    // The request is rebuilt every render; the load key says what it is made of.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [loadKey, waiting, saver]);

  const text = draft.text ?? loaded.text;
  const canEdit =
    runMode.desktopApp && !detachedDirectory && !archived && text !== null && !waiting;
  const editing = canEdit && draft.draft !== null && !historyOpen;
  const language = data.language ?? (extensionOf(filename) || undefined);

  const openInWindow = async () => {
    if (waiting) return;
    try {
      const directory = workspaceDirectory ?? (await absolutePath('.', root));
      const failure = await openViewerWindow(directory, path, title ?? filename);
      if (failure) showErrorToast(failure);
    } catch (error) {
      showErrorToast(errorText(error));
    }
  };
  const openExternally = () => {
    if (runMode.browserMode) {
      if (loaded.downloadUrl) window.open(loaded.downloadUrl, '_blank', 'noopener');
    } else void openPath(path, root).catch((error) => showErrorToast(errorText(error)));
  };
  const imageUrl = useCallback(
    (relative: string) =>
      detachedDirectory
        ? previewDetachedUrl(detachedDirectory, relative)
        : previewUrl(relative, root, workspaceDirectory),
    [detachedDirectory, root, workspaceDirectory],
  );

  const shownTitle = title || path || filename;
  const tooltip = title || (path !== filename ? path : filename);

  return (
    <section
      className="file-preview"
      data-embedded={embedded || undefined}
      data-compact={compactHeader || undefined}
      aria-label={shownTitle}
    >
      <header className="file-preview__header">
        <Tooltip label={tooltip}>
          <h2
            className="file-preview__title"
            data-grab={onTitlePointerDown ? '' : undefined}
            onPointerDown={onTitlePointerDown}
          >
            {shownTitle}
          </h2>
        </Tooltip>
        {!startEditing && (
          <span className="file-preview__badge">
            {t(`filePreview.artifactKind.${data.artifact}`, data.artifact)}
          </span>
        )}
        {/* While the editor is open it is the body whichever tab is chosen. */}
        {hasSourceTab(kind) && !editing && (
          <div className="file-preview__tabs" role="tablist">
            {(['preview', 'code'] as const).map((name) => (
              <button
                key={name}
                type="button"
                role="tab"
                aria-selected={tab === name}
                className="file-preview__tab"
                onClick={() => setTab(name)}
              >
                {t(`filePreview.tabs.${name}`)}
              </button>
            ))}
          </div>
        )}
        <span className="file-preview__spacer" />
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
            onClick={() => setHistoryFor(historyOpen ? null : historyKey)}
          />
        )}
        {!detachedDirectory && runMode.browserMode && (
          <IconButton
            size="sm"
            label={t('filePreview.download')}
            icon={<Download />}
            disabled={!loaded.downloadUrl}
            onClick={() =>
              loaded.downloadUrl && window.open(loaded.downloadUrl, '_blank', 'noopener')
            }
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
      </header>
      {!collapsed && (
        <PreviewBody path={path} history={historyOpen}>
          {historyOpen ? (
            <HistoryPanel
              path={history?.path ?? path}
              {...(language ? { language } : {})}
              {...(history ? { workspace: history.workspace } : {})}
            />
          ) : waiting ? (
            <Spinner text={t('filePreview.waitingWorkspace', { filename })} />
          ) : loading ? (
            <Spinner text={t('filePreview.loading', { filename })} />
          ) : draft.error ? (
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
            kind === 'markdown' ? (
              <div className="file-preview__editor file-preview__editor--prose">
                <MarkdownToolbar editor={() => editorHandle.current} />
                <CodeEditor
                  value={draft.draft ?? ''}
                  language={language}
                  prose
                  ariaLabel={t('filePreview.editorAria', { filename })}
                  onChange={(next) => saver.edit(next)}
                  onSave={() => void saver.save()}
                  handleRef={editorHandle}
                />
              </div>
            ) : (
              <div className="file-preview__editor">
                <CodeEditor
                  value={draft.draft ?? ''}
                  language={language}
                  ariaLabel={t('filePreview.editorAria', { filename })}
                  onChange={(next) => saver.edit(next)}
                  onSave={() => void saver.save()}
                  handleRef={editorHandle}
                />
              </div>
            )
          ) : (
            <Body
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

function Spinner({ text }: { text: string }) {
  return (
    <div className="file-preview__waiting" role="status">
      <span className="file-preview__spinner" aria-hidden="true" />
      <span>{text}</span>
    </div>
  );
}

/** The scrolling body: remembers where each file was scrolled to. */
function PreviewBody({
  path,
  history,
  children,
}: {
  path: string;
  history: boolean;
  children: ReactNode;
}) {
  const body = useRef<HTMLDivElement>(null);
  const key = scrollKey(path, history);
  useLayoutEffect(() => {
    const element = body.current;
    if (!element) return;
    const saved = rememberedScroll(key);
    if (saved === undefined) return;
    const restore = () => {
      if (element.clientHeight > 0 && element.scrollHeight > saved) {
        element.scrollTop = saved;
        return true;
      }
      return false;
    };
    if (restore()) return;
    const observer = new ResizeObserver(() => restore() && observer.disconnect());
    observer.observe(element);
    for (const child of element.children) observer.observe(child);
    return () => observer.disconnect();
  });
  useEffect(() => {
    const element = body.current;
    if (!element) return;
    const onWheel = (event: WheelEvent) => {
      if (wheelOverSidewaysChild(element, event)) event.preventDefault();
    };
    element.addEventListener('wheel', onWheel, { passive: false });
    return () => element.removeEventListener('wheel', onWheel);
  }, []);
  return (
    <div
      ref={body}
      className="file-preview__body scroll"
      onScroll={(event) => rememberScroll(key, event.currentTarget.scrollTop)}
    >
      {children}
    </div>
  );
}

function Body({
  kind,
  tab,
  loaded,
  text,
  language,
  filename,
  path,
  imageUrl,
  onOpenExternally,
}: {
  kind: PreviewKind;
  tab: Tab;
  loaded: LoadedFile;
  text: string | null;
  language: string | undefined;
  filename: string;
  path: string;
  imageUrl: (relative: string) => Promise<string | null>;
  onOpenExternally: () => void;
}) {
  const { t } = useTranslation('inspector');
  const notice = (key: string) => <p className="file-preview__notice">{t(`filePreview.${key}`)}</p>;
  if (loaded.notice && text === null && !loaded.url && !loaded.bytes) return notice(loaded.notice);

  if (kind === 'markdown') {
    if (text === null) return null;
    if (tab === 'code') return <CodeView code={text} language="markdown" />;
    return <MarkdownDocument text={text} documentPath={path} urlFor={imageUrl} />;
  }
  if (kind === 'html') {
    if (tab === 'code')
      return text === null ? notice('sourceDesktopOnly') : <CodeView code={text} language="html" />;
    if (!loaded.url && text === null) return notice('desktopOnly');
    return (
      <iframe
        className="file-preview__frame file-preview__frame--html"
        title={t('filePreview.htmlPreviewTitle')}
        sandbox="allow-scripts"
        {...(loaded.url ? { src: loaded.url } : { srcDoc: text ?? '' })}
      />
    );
  }
  if (kind === 'pdf') return loaded.url ? <PdfView url={loaded.url} /> : notice('desktopOnly');
  if (kind === 'image')
    return loaded.url ? (
      <div className="file-preview__image">
        <img src={loaded.url} alt={filename} />
      </div>
    ) : (
      notice('desktopOnly')
    );
  if (kind === 'video')
    return loaded.url ? (
      <div className="file-preview__image">
        <video className="file-preview__video" src={loaded.url} controls />
      </div>
    ) : (
      notice('desktopOnly')
    );
  const viewer = documentViewer({
    kind,
    tab,
    bytes: loaded.bytes,
    text,
    filename,
    path,
    unavailable: () => notice('desktopOnly'),
    loading: <Spinner text={t('filePreview.loading', { filename })} />,
  });
  if (viewer !== undefined) return viewer;
  if (VIEWER_KINDS.has(kind)) {
    if ((kind === 'molecule' || kind === 'genome') && tab === 'code')
      return text === null ? (
        notice('sourceDesktopOnly')
      ) : (
        <CodeView code={text} language={language} />
      );
    if (isScienceKind(kind) && (text !== null || loaded.bytes))
      return <ScienceViewer kind={kind} filename={filename} text={text} bytes={loaded.bytes} />;
    // The dedicated viewers of these kinds come later: their source where it is text, otherwise
    // a way out to the system's application.
    if (text !== null) return <CodeView code={text} language={language ?? 'plaintext'} />;
    if (!loaded.bytes) return notice('desktopOnly');
    return (
      <div className="file-preview__no-viewer">
        <p>{t('filePreview.noViewer', { filename })}</p>
        <Button size="sm" onClick={onOpenExternally}>
          {t('filePreview.openExternally')}
        </Button>
      </div>
    );
  }
  if (text === null) return loaded.notice ? notice(loaded.notice) : null;
  return <CodeView code={text} language={language} />;
}

function EditingControls({
  autosave,
  draft,
  text,
  onEdit,
  onSave,
  onStop,
  onReload,
}: {
  autosave: boolean;
  draft: ReturnType<typeof useDraftSaver>['state'];
  text: string | null;
  onEdit: () => void;
  onSave: () => void;
  onStop: () => void;
  onReload: () => void;
}) {
  const { t } = useTranslation('inspector');
  const changed = draft.draft !== null && draft.draft !== text;
  const reload = draft.changedOnDisk && (
    <Tooltip label={t('filePreview.changedOnDiskTitle')}>
      <Button
        size="sm"
        variant="secondary"
        className="file-preview__warning"
        icon={<TriangleAlert />}
        onClick={onReload}
      >
        {t('filePreview.changedOnDisk')}
      </Button>
    </Tooltip>
  );
  if (autosave) {
    const status = draft.saving ? 'saving' : changed ? 'unsaved' : 'saved';
    return (
      <>
        {reload}
        {!draft.changedOnDisk && (
          <Tooltip label={t(`filePreview.${status}`)}>
            <span
              className="file-preview__status"
              data-status={status}
              role="status"
              aria-label={t(`filePreview.${status}`)}
            />
          </Tooltip>
        )}
      </>
    );
  }
  if (draft.draft === null)
    return (
      <IconButton
        size="sm"
        label={t('filePreview.editTitle')}
        aria-label={t('filePreview.editAria')}
        icon={<Pencil />}
        onClick={onEdit}
      />
    );
  return (
    <>
      {reload}
      <Button
        size="sm"
        variant="primary"
        icon={draft.saving ? <RotateCcw /> : <Save />}
        disabled={!changed || draft.saving}
        onClick={onSave}
      >
        {draft.saving ? t('filePreview.saving') : t('filePreview.save')}
      </Button>
      <Button size="sm" variant="ghost" icon={changed ? <Undo2 /> : <Check />} onClick={onStop}>
        {changed ? t('filePreview.discard') : t('filePreview.doneEditing')}
      </Button>
    </>
  );
}
