import '../CommandPalette/Palette.css';
import { Command, defaultFilter } from 'cmdk';
import { Folder, LayoutGrid, MessageSquare, PanelTop, Plus, SquareTerminal } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { runMode } from '../../bridge/runMode';
import { DEFAULT_PROJECT } from '../../core/layoutGroups';
import { jumpItems, type JumpItem } from '../../core/jumpItems';
import { useLayoutStore } from '../../stores/layout';
import { projectsNow, useProjects } from '../../hooks/useProjects';
import { useSessionStore } from '../../stores/session';
import { JUMP_OPEN_EVENT, JUMP_TOGGLE_EVENT } from '../AppShell/useShellShortcuts';
import { newConversation } from '../../stores/shellActions';
import { newConversationInProject } from '../../stores/projectActions';
import { activeTerminalFolder } from '../../hooks/terminalSplit';

const SECTIONS = ['actions', 'projects', 'screens', 'panes', 'sessions'] as const;
const ICONS = {
  actions: <Plus />,
  projects: <Folder />,
  screens: <LayoutGrid />,
  panes: <PanelTop />,
  sessions: <MessageSquare />,
};

/** Ctrl+Shift+J: finds projects, Screens, panes and sessions. */
export function JumpPalette({ narrow }: { narrow: boolean }) {
  const [open, setOpen] = useState(false);
  const enabled = !narrow && !runMode.browserMode;

  useEffect(() => {
    const show = () => setOpen(true);
    const toggle = () => setOpen((was) => !was);
    window.addEventListener(JUMP_OPEN_EVENT, show);
    window.addEventListener(JUMP_TOGGLE_EVENT, toggle);
    return () => {
      window.removeEventListener(JUMP_OPEN_EVENT, show);
      window.removeEventListener(JUMP_TOGGLE_EVENT, toggle);
    };
  }, []);

  if (!enabled || !open) return null;
  return <OpenJumpPalette onClose={() => setOpen(false)} />;
}

function OpenJumpPalette({ onClose }: { onClose: () => void }) {
  const { t } = useTranslation('pages');
  const { t: ts } = useTranslation('session');
  const navigate = useNavigate();
  const groups = useLayoutStore((state) => state.groups);
  const activeGroupId = useLayoutStore((state) => state.activeGroupId);
  const sessions = useSessionStore((state) => state.sessions);
  const projects = useProjects();

  const items = useMemo(
    () =>
      jumpItems({
        groups,
        activeGroupId,
        projects,
        sessions,
        texts: {
          defaultProject: ts('group.defaultProject'),
          newSession: (project) => t('jump.newSession', { project }),
          newTerminal: (project) => t('jump.newTerminal', { project }),
          newScreen: (project) => t('jump.newScreen', { project }),
          screen: (n) => ts('group.defaultName', { n }),
          terminal: ts('live.pane.terminal'),
          files: ts('live.pane.files'),
          sessions: t('jump.sessionFallback'),
          agent: (kind) => (kind === 'claude' ? 'Claude Code' : 'Codex'),
        },
      }),
    [groups, activeGroupId, projects, sessions, t, ts],
  );

  const choose = (item: JumpItem) => {
    onClose();
    const layout = useLayoutStore.getState();
    const go = (path: string) => void navigate(path);
    const target = item.target;
    switch (target.kind) {
      case 'project':
        layout.setActiveProject(target.projectId);
        go('/live');
        return;
      case 'screen':
        layout.setActiveGroup(target.groupId);
        go('/live');
        return;
      case 'pane':
        layout.setActiveGroup(target.groupId);
        layout.focusLeaf(target.leafId);
        go(target.sessionId ? `/live/${target.sessionId}` : '/live');
        return;
      case 'session':
        layout.openSessionEphemeral(target.sessionId, target.projectId);
        go(`/live/${target.sessionId}`);
        return;
      case 'action': {
        const active = layout.groups.find((group) => group.id === layout.activeGroupId);
        const projectId = active?.projectId ?? DEFAULT_PROJECT;
        if (target.action === 'newScreen') layout.addGroup();
        else if (target.action === 'newTerminal') {
          const cwd = activeTerminalFolder();
          layout.addGroup({ kind: 'terminal', ...(cwd ? { cwd } : {}) });
        } else {
          const project = projectsNow().find((p) => p.id === projectId);
          if (project) void newConversationInProject(go, false, project);
          else newConversation(go, false, projectId);
          return;
        }
        go('/live');
      }
    }
  };

  return (
    <Command.Dialog
      open
      onOpenChange={(next) => {
        if (!next) onClose();
      }}
      label={t('jump.title')}
      // The item's id is only its key: match what the user reads, label and detail.
      filter={(_value, search, keywords) => defaultFilter('', search, [(keywords ?? []).join(' ')])}
      overlayClassName="palette__overlay"
      contentClassName="palette"
    >
      <Command.Input className="palette__input" placeholder={t('jump.title')} />
      <Command.List className="palette__list">
        <Command.Empty className="palette__empty">{t('jump.empty')}</Command.Empty>
        {SECTIONS.map((section) => {
          const mine = items.filter((item) => item.section === section);
          if (mine.length === 0) return null;
          return (
            <Command.Group key={section} heading={t(`jump.sections.${section}`)}>
              {mine.map((item) => (
                <Command.Item
                  key={item.id}
                  value={item.id}
                  keywords={[item.label, item.detail ?? ''].filter(Boolean)}
                  className="palette__item"
                  onSelect={() => choose(item)}
                >
                  <span className="palette__icon">
                    {item.target.kind === 'pane' && item.label.includes('·') ? (
                      <SquareTerminal />
                    ) : (
                      ICONS[section]
                    )}
                  </span>
                  <span className="palette__label">{item.label}</span>
                  {item.detail && <span className="palette__detail">{item.detail}</span>}
                </Command.Item>
              ))}
            </Command.Group>
          );
        })}
      </Command.List>
    </Command.Dialog>
  );
}
