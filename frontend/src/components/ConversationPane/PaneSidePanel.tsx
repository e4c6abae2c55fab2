// The one side panel of a conversation pane: the opened file, the folder's files, the runs, the
// sub-agents or the trajectory. A solo pane docks it beside the conversation; a split pane shows it instead.
import { Maximize2, Minimize2 } from 'lucide-react';
import { lazy, Suspense, useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { inspectorDataFor } from '../../core/fileKinds';
import { inspectorDragWidth } from '../../core/inspectorWidth';
import { COLLAPSE, useResizeDrag } from '../../hooks/useResizeDrag';
import { usePreferencesStore } from '../../stores/preferences';
import { useSessionStore } from '../../stores/session';
import type { SidePanel } from '../../stores/sessionFields';
import { SubagentPanel } from '../Conversation/SubagentPanel';
import type { ViewBlock } from '../Conversation/threadModel';
import { TrajectoryPanel } from '../Conversation/TrajectoryPanel';
import { FilePreview } from '../../viewers/FilePreview/LazyFilePreview';
import { SessionFilesPanel } from '../../screens/FilesView/SessionFilesPanel';
import { IconButton } from '../../ui/IconButton/IconButton';
import { shownPanel } from './paneModel';
import '../Inspector/InspectorPanel.css';

// The runs list is loaded with the first runs panel shown.
const RunsPanel = lazy(() =>
  import('../../screens/Runs/RunsPanel').then((module) => ({ default: module.RunsPanel })),
);

// The notebook's code editor is loaded with the first notebook shown.
const NotebookEditor = lazy(() =>
  import('../../viewers/NotebookEditor/NotebookEditor').then((module) => ({
    default: module.NotebookEditor,
  })),
);

/** Docked beside the conversation only from this window width; narrower it takes the place. */
export const DOCK_MIN_WINDOW_PX = 1024;

export function useWideWindow(): boolean {
  const [wide, setWide] = useState(() => window.innerWidth >= DOCK_MIN_WINDOW_PX);
  useEffect(() => {
    const resized = () => setWide(window.innerWidth >= DOCK_MIN_WINDOW_PX);
    window.addEventListener('resize', resized);
    return () => window.removeEventListener('resize', resized);
  }, []);
  return wide;
}

export interface PaneSidePanelProps {
  panel: SidePanel | undefined;
  /** The conversation key the panel belongs to. */
  conversationKey: string;
  sessionId: string | null;
  directory: string | null;
  blocks: readonly ViewBlock[];
  docked: boolean;
  subagentFocus: { childSessionId: string; nonce: number } | null;
  /** Asks the agent to run a notebook cell's code; offered in the notebook preview. */
  onEvaluate?: (code: string) => void;
}

export function PaneSidePanel({
  panel,
  conversationKey,
  sessionId,
  directory,
  blocks,
  docked,
  subagentFocus,
  onEvaluate,
}: PaneSidePanelProps) {
  const { t } = useTranslation('inspector');
  const width = usePreferencesStore((state) => state.inspectorWidth);
  const maximized = usePreferencesStore((state) => state.inspectorMaximized);
  const store = useSessionStore.getState;
  const closeArtifact = () => {
    store().closeArtifact(conversationKey);
    usePreferencesStore.getState().setInspectorMaximized(false);
  };
  const shown = shownPanel(panel);
  const closeShown = () => {
    if (shown === 'artifact') closeArtifact();
    if (shown === 'files') store().setShowFiles(false, conversationKey);
    if (shown === 'runs') store().setShowRuns(false, conversationKey);
    if (shown === 'agents') store().setShowAgents(false, conversationKey);
    if (shown === 'trajectory') store().setShowTrajectory(false, conversationKey);
  };
  // Dragged narrower than a panel can be, the panel closes.
  const drag = useResizeDrag({
    value: width,
    compute: (pointer) => inspectorDragWidth(window.innerWidth, pointer.x) ?? COLLAPSE,
    onCommit: (value) => usePreferencesStore.getState().setInspectorWidth(value),
    onCollapse: closeShown,
  });
  if (!shown) return null;

  let body: React.ReactNode = null;
  if (shown === 'artifact' && panel?.artifact) {
    const data = inspectorDataFor({ tool: 'output', ...panel.artifact });
    const maximize = (
      <IconButton
        size="sm"
        label={maximized ? t('shell.restorePanel') : t('shell.maximizePanel')}
        icon={maximized ? <Minimize2 /> : <Maximize2 />}
        onClick={() => usePreferencesStore.getState().setInspectorMaximized(!maximized)}
      />
    );
    body =
      data.variant === 'file' ? (
        <FilePreview
          key={data.presentation?.requestId ?? data.path}
          data={data}
          {...(directory ? { workspaceDirectory: directory } : {})}
          onClose={closeArtifact}
          compactHeader
          controls={maximize}
        />
      ) : (
        <Suspense>
          <NotebookEditor
            path={data.path}
            root="workspace"
            onClose={closeArtifact}
            controls={maximize}
            compact
            {...(onEvaluate ? { onEvaluate } : {})}
          />
        </Suspense>
      );
  } else if (shown === 'files' && sessionId)
    body = <SessionFilesPanel sessionId={sessionId} directory={directory} onClose={closeShown} />;
  else if (shown === 'runs' && sessionId)
    body = (
      <Suspense>
        <RunsPanel sessionId={sessionId} onClose={closeShown} />
      </Suspense>
    );
  else if (shown === 'agents' && sessionId)
    body = <SubagentPanel sessionId={sessionId} focus={subagentFocus} onClose={closeShown} />;
  else if (shown === 'trajectory') body = <TrajectoryPanel blocks={blocks} onClose={closeShown} />;
  if (!body) return null;

  const covering = shown === 'artifact' && maximized;
  if (!docked && !covering)
    return (
      <div className="conversation-pane__panel" data-side-panel={shown}>
        {body}
      </div>
    );
  return (
    <aside
      className="inspector-panel conversation-pane__dock"
      data-side-panel={shown}
      data-covering={covering || undefined}
      style={covering ? undefined : { width: drag.dragValue ?? width }}
    >
      {!covering && (
        <div
          className="inspector-panel__handle"
          onPointerDown={drag.onPointerDown}
          aria-hidden="true"
        />
      )}
      {body}
    </aside>
  );
}
