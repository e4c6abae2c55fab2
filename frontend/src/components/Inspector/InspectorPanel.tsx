import { Maximize2, Minimize2 } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { runMode } from '../../bridge/runMode';
import { inspectedData } from '../../core/inspectedData';
import { inspectorDragWidth, isNarrowWindow } from '../../core/inspectorWidth';
import { COLLAPSE, useResizeDrag } from '../../hooks/useResizeDrag';
import { useInspectorStore } from '../../stores/inspector';
import { usePreferencesStore } from '../../stores/preferences';
import { FilePreview } from '../../viewers/FilePreview/LazyFilePreview';
import { IconButton } from '../../ui/IconButton/IconButton';
import './InspectorPanel.css';

function useWindowWidth(): number {
  const [width, setWidth] = useState(() => window.innerWidth);
  useEffect(() => {
    const resized = () => setWidth(window.innerWidth);
    window.addEventListener('resize', resized);
    return () => window.removeEventListener('resize', resized);
  }, []);
  return width;
}

/** The docked frame of the inspector beside a conversation. */
export function InspectorPanel() {
  const { t } = useTranslation('inspector');
  const opened = useInspectorStore((state) => state.opened);
  const close = useInspectorStore((state) => state.closeInspector);
  const width = usePreferencesStore((state) => state.inspectorWidth);
  const maximized = usePreferencesStore((state) => state.inspectorMaximized);
  const zoom = usePreferencesStore((state) => state.zoom);
  const windowWidth = useWindowWidth();
  const drag = useResizeDrag({
    value: width,
    compute: (pointer) => inspectorDragWidth(window.innerWidth, pointer.x) ?? COLLAPSE,
    onCommit: (value) => usePreferencesStore.getState().setInspectorWidth(value),
    onCollapse: close,
  });
  if (!opened) return null;
  const data = inspectedData(opened.ref);
  if (!data) return null;
  const covering = maximized || isNarrowWindow(windowWidth, zoom, runMode.desktop);
  if (!covering && windowWidth < 1024) return null;
  const toggle = () => usePreferencesStore.getState().setInspectorMaximized(!maximized);
  return (
    <aside
      className="inspector-panel"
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
      <FilePreview
        key={opened.ref.presentation?.requestId ?? opened.ref.path}
        data={data}
        {...(opened.workspaceDirectory ? { workspaceDirectory: opened.workspaceDirectory } : {})}
        onClose={close}
        compactHeader
        controls={
          <IconButton
            size="sm"
            label={maximized ? t('shell.restorePanel') : t('shell.maximizePanel')}
            icon={maximized ? <Minimize2 /> : <Maximize2 />}
            onClick={toggle}
          />
        }
      />
    </aside>
  );
}
