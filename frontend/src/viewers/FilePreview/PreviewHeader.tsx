import type { PointerEvent as ReactPointerEvent, ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { hasSourceTab, type PreviewKind } from '../../core/fileKinds';
import { Tooltip } from '../../ui/Tooltip/Tooltip';
import type { Tab } from './FileContent';

interface PreviewHeaderProps {
  shownTitle: string;
  tooltip: string;
  onTitlePointerDown?: (event: ReactPointerEvent<HTMLElement>) => void;
  /** The artifact kind shown beside the title, or null for none. */
  artifact: string | null;
  kind: PreviewKind;
  editing: boolean;
  tab: Tab;
  setTab: (tab: Tab) => void;
  /** The actions at the header's end. */
  children: ReactNode;
}

/** The file's title, its kind, and the preview and source tabs, before its actions. */
export function PreviewHeader({
  shownTitle,
  tooltip,
  onTitlePointerDown,
  artifact,
  kind,
  editing,
  tab,
  setTab,
  children,
}: PreviewHeaderProps) {
  const { t } = useTranslation('inspector');
  return (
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
      {artifact !== null && (
        <span className="file-preview__badge">
          {t(`filePreview.artifactKind.${artifact}`, artifact)}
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
      {children}
    </header>
  );
}
