import { Bot, FolderOpen, History, Route } from 'lucide-react';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useLayoutStore } from '../../stores/layout';
import { useSessionStore } from '../../stores/session';
import type { PanelList } from '../../stores/sidePanels';
import { Tooltip } from '../../ui/Tooltip/Tooltip';
import { lastComponent } from '../../core/fileKinds';

function PanelToggle({
  on,
  icon,
  label,
  title,
  showLabel,
  onToggle,
}: {
  on: boolean;
  icon: ReactNode;
  label: string;
  title: string;
  showLabel: boolean;
  onToggle: () => void;
}) {
  return (
    <Tooltip label={title}>
      <button
        type="button"
        className="pane-toggle"
        aria-pressed={on}
        aria-label={showLabel ? undefined : label}
        onClick={onToggle}
      >
        {icon}
        {showLabel && <span className="pane-toggle__label">{label}</span>}
      </button>
    </Tooltip>
  );
}

/** The toggles of the side panels: files, trajectory, runs and subagents, where they apply. */
export function PanePanelToggles({
  conversationKey,
  folder,
  chat,
  hasRuns,
  hasSubagents,
  showLabels,
}: {
  /** The session or draft whose panels these are. */
  conversationKey: string;
  folder: string | null;
  chat: boolean;
  hasRuns: boolean;
  hasSubagents: boolean;
  showLabels: boolean;
}) {
  const { t } = useTranslation('session');
  const panel = useSessionStore((state) => state.panes[conversationKey]);
  const toggle = (list: PanelList, on: boolean) => {
    useLayoutStore.getState().pinEphemeral();
    const store = useSessionStore.getState();
    const ops = {
      showFiles: store.setShowFiles,
      showRuns: store.setShowRuns,
      showAgents: store.setShowAgents,
      showTrajectory: store.setShowTrajectory,
    };
    ops[list](!on, conversationKey);
  };
  const folderName = folder ? lastComponent(folder.replace(/[/\\]+$/, '')) : '';
  return (
    <>
      {!chat && (
        <PanelToggle
          on={panel?.showFiles === true}
          icon={<FolderOpen />}
          label={folderName || t('live.filesToggle.default')}
          title={`${t('live.filesToggle.title')}${folder ? ` — ${folder}` : ''}`}
          showLabel={showLabels}
          onToggle={() => toggle('showFiles', panel?.showFiles === true)}
        />
      )}
      {!chat && (
        <PanelToggle
          on={panel?.showTrajectory === true}
          icon={<Route />}
          label={t('trajectory.toggle')}
          title={t('trajectory.toggle')}
          showLabel={showLabels}
          onToggle={() => toggle('showTrajectory', panel?.showTrajectory === true)}
        />
      )}
      {hasRuns && (
        <PanelToggle
          on={panel?.showRuns === true}
          icon={<History />}
          label={t('live.runsToggle.label')}
          title={t('live.runsToggle.label')}
          showLabel={showLabels}
          onToggle={() => toggle('showRuns', panel?.showRuns === true)}
        />
      )}
      {hasSubagents && (
        <PanelToggle
          on={panel?.showAgents === true}
          icon={<Bot />}
          label={t('subagents.title')}
          title={t('subagents.title')}
          showLabel={showLabels}
          onToggle={() => toggle('showAgents', panel?.showAgents === true)}
        />
      )}
    </>
  );
}
