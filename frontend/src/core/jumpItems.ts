// What the jump palette offers: actions, projects, Screens, open panes and other sessions.
import type { SessionSummary } from './agentRecords';
import {
  DEFAULT_PROJECT,
  groupLabel,
  lastComponent,
  projectOf,
  projectOfSession,
  type Group,
} from './layoutGroups';
import { leaves, type LeafNode, type PaneContent } from './layoutTree';
import type { ProjectEntry } from './sidebarModel';

export type JumpTarget =
  | { kind: 'action'; action: 'newSession' | 'newTerminal' | 'newScreen' }
  | { kind: 'project'; projectId: string }
  | { kind: 'screen'; groupId: string }
  | { kind: 'pane'; groupId: string; leafId: string; sessionId: string | null }
  | { kind: 'session'; sessionId: string; projectId: string };

export interface JumpItem {
  id: string;
  section: 'actions' | 'projects' | 'screens' | 'panes' | 'sessions';
  label: string;
  detail?: string;
  target: JumpTarget;
}

export interface JumpTexts {
  defaultProject: string;
  newSession: (project: string) => string;
  newTerminal: (project: string) => string;
  newScreen: (project: string) => string;
  screen: (n: number) => string;
  terminal: string;
  files: string;
  sessions: string;
  agent: (kind: 'claude' | 'codex') => string;
}

export const JUMP_SESSION_LIMIT = 100;

export function jumpItems(input: {
  groups: Group[];
  activeGroupId: string;
  projects: ProjectEntry[];
  sessions: SessionSummary[];
  texts: JumpTexts;
}): JumpItem[] {
  const { groups, projects, sessions, texts } = input;
  const projectName = (id: string) =>
    id === DEFAULT_PROJECT
      ? texts.defaultProject
      : (projects.find((p) => p.id === id)?.name ?? texts.defaultProject);
  const active = projectOf(groups.find((group) => group.id === input.activeGroupId));
  const activeName = projectName(active);
  const sessionTitle = (id: string) => sessions.find((session) => session.id === id)?.title;

  const items: JumpItem[] = [
    {
      id: 'action:session',
      section: 'actions',
      label: texts.newSession(activeName),
      target: { kind: 'action', action: 'newSession' },
    },
    {
      id: 'action:terminal',
      section: 'actions',
      label: texts.newTerminal(activeName),
      target: { kind: 'action', action: 'newTerminal' },
    },
    {
      id: 'action:screen',
      section: 'actions',
      label: texts.newScreen(activeName),
      target: { kind: 'action', action: 'newScreen' },
    },
    {
      id: 'project:',
      section: 'projects',
      label: texts.defaultProject,
      target: { kind: 'project', projectId: DEFAULT_PROJECT },
    },
  ];
  for (const project of projects.slice().sort((a, b) => a.name.localeCompare(b.name)))
    items.push({
      id: `project:${project.id}`,
      section: 'projects',
      label: project.name,
      detail: project.path,
      target: { kind: 'project', projectId: project.id },
    });

  const contentLabel = (content: PaneContent) => {
    if (content.kind === 'terminal') {
      let label = content.name ?? texts.terminal;
      if (content.cwd) label += ` · ${lastComponent(content.cwd)}`;
      if (content.agent?.running) label += ` · ${texts.agent(content.agent.kind)}`;
      return label;
    }
    if (content.kind === 'files') return texts.files;
    return lastComponent(content.path);
  };
  const paneLabel = (leaf: LeafNode) => {
    if (leaf.content) return contentLabel(leaf.content);
    if (leaf.artifact) return leaf.artifact.filename || lastComponent(leaf.artifact.path);
    return (leaf.sessionId && sessionTitle(leaf.sessionId)) || texts.sessions;
  };

  const ordered = [
    ...groups.filter((group) => projectOf(group) === active),
    ...groups.filter((group) => projectOf(group) !== active),
  ];
  const labels = new Map<string, string>();
  for (const group of groups) {
    const index = groups.filter((other) => projectOf(other) === projectOf(group)).indexOf(group);
    labels.set(
      group.id,
      groupLabel(group, index, texts.screen, contentLabel, (id) => sessionTitle(id)),
    );
  }
  for (const group of ordered)
    items.push({
      id: `screen:${group.id}`,
      section: 'screens',
      label: labels.get(group.id)!,
      detail: projectName(projectOf(group)),
      target: { kind: 'screen', groupId: group.id },
    });
  const shown = new Set<string>();
  for (const group of ordered)
    for (const leaf of leaves(group.tree)) {
      if (leaf.sessionId) shown.add(leaf.sessionId);
      items.push({
        id: `pane:${group.id}:${leaf.id}`,
        section: 'panes',
        label: paneLabel(leaf),
        detail: `${projectName(projectOf(group))} · ${labels.get(group.id)!}`,
        target: { kind: 'pane', groupId: group.id, leafId: leaf.id, sessionId: leaf.sessionId },
      });
    }
  const loose = sessions
    .filter((session) => !session.parentId && !shown.has(session.id))
    .sort((a, b) => (b.updated ?? 0) - (a.updated ?? 0))
    .slice(0, JUMP_SESSION_LIMIT);
  for (const session of loose) {
    const projectId = projectOfSession(projects, session.directory);
    items.push({
      id: `session:${session.id}`,
      section: 'sessions',
      label: session.title || texts.sessions,
      detail: projectName(projectId),
      target: { kind: 'session', sessionId: session.id, projectId },
    });
  }
  return items;
}
