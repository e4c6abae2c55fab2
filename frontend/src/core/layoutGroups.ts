// Screens (groups) of panes, the projects they belong to, and how a stored layout is read back.
import { normalizePath } from './normalizedPath';
import {
  IdSource,
  isArtifactRef,
  isPaneContent,
  leaves,
  type LayoutNode,
  type LeafNode,
  type PaneContent,
} from './layoutTree';
import { isObject } from './jsonShape';

/** The project of screens that belong to no project. */
export const DEFAULT_PROJECT = '';

export interface Group {
  id: string;
  name: string;
  projectId?: string;
  tree: LayoutNode | null;
  focusedLeafId: string | null;
  zoomedLeafId: string | null;
}

export interface StoredLayout {
  groups: Group[];
  activeGroupId: string;
}

export const projectOf = (group: Group | undefined): string => group?.projectId ?? DEFAULT_PROJECT;

export function projectGroups(groups: Group[], projectId: string): Group[] {
  return groups.filter((group) => projectOf(group) === projectId);
}

/** Drops invalid pane contents so that such a pane shows a conversation instead. */
function withoutBadContent(node: unknown): unknown {
  if (!isObject(node)) return node;
  if (node.kind === 'leaf') {
    if (node.content === undefined || isPaneContent(node.content)) return node;
    const rest = { ...node };
    delete rest.content;
    return rest;
  }
  if (node.kind === 'split' && Array.isArray(node.children)) {
    return { ...node, children: node.children.map(withoutBadContent) };
  }
  return node;
}

function isValidNode(node: unknown): node is LayoutNode {
  if (!isObject(node) || typeof node.id !== 'string') return false;
  if (node.kind === 'leaf') {
    return (
      (node.sessionId === undefined ||
        node.sessionId === null ||
        typeof node.sessionId === 'string') &&
      (node.content === undefined || isPaneContent(node.content)) &&
      (node.artifact === undefined || isArtifactRef(node.artifact)) &&
      (node.zoom === undefined || typeof node.zoom === 'number')
    );
  }
  return (
    node.kind === 'split' &&
    (node.dir === 'row' || node.dir === 'col') &&
    Array.isArray(node.children) &&
    node.children.length >= 2 &&
    Array.isArray(node.sizes) &&
    node.sizes.length === node.children.length &&
    node.sizes.every((size) => typeof size === 'number' && Number.isFinite(size)) &&
    node.children.every(isValidNode)
  );
}

function repairGroup(value: unknown): Group | undefined {
  if (!isObject(value) || typeof value.id !== 'string' || typeof value.name !== 'string') {
    return undefined;
  }
  const tree = value.tree == null ? null : withoutBadContent(value.tree);
  if (tree !== null && !isValidNode(tree)) return undefined;
  const paneIds = new Set(leaves(tree).map((leaf) => leaf.id));
  const focused = typeof value.focusedLeafId === 'string' ? value.focusedLeafId : null;
  const group: Group = {
    id: value.id,
    name: value.name,
    tree: tree === null ? null : withSessionIds(tree),
    focusedLeafId: focused !== null && paneIds.has(focused) ? focused : null,
    zoomedLeafId: null,
  };
  if (typeof value.projectId === 'string') group.projectId = value.projectId;
  return group;
}

/** Older records may lack a pane's `sessionId`; it means a draft. */
function withSessionIds(node: LayoutNode): LayoutNode {
  if (node.kind === 'leaf')
    return node.sessionId === undefined ? { ...node, sessionId: null } : node;
  return { ...node, children: node.children.map(withSessionIds) };
}

function highestNumber(ids: string[], prefix: string): number {
  let highest = 0;
  for (const id of ids) {
    const match = new RegExp(`^${prefix}(\\d+)$`).exec(id);
    if (match) highest = Math.max(highest, Number(match[1]));
  }
  return highest;
}

function nodeIds(node: LayoutNode | null): string[] {
  if (!node) return [];
  if (node.kind === 'leaf') return [node.id];
  return [node.id, ...node.children.flatMap(nodeIds)];
}

/**
 * The stored layout, repaired: bad pane contents and project ids are dropped one by one, anything
 * else that is wrong discards the whole layout. Raises the id counters past what it holds.
 */
export function readStoredLayout(text: string | null, ids: IdSource): StoredLayout | undefined {
  if (text === null) return undefined;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return undefined;
  }
  if (!isObject(parsed) || !Array.isArray(parsed.groups) || parsed.groups.length === 0) {
    return undefined;
  }
  if (typeof parsed.activeGroupId !== 'string') return undefined;
  const groups: Group[] = [];
  for (const value of parsed.groups) {
    const group = repairGroup(value);
    if (!group) return undefined;
    groups.push(group);
  }
  const activeGroupId = groups.some((group) => group.id === parsed.activeGroupId)
    ? parsed.activeGroupId
    : (groups[0] as Group).id;
  ids.raisePast(
    highestNumber(
      groups.flatMap((group) => nodeIds(group.tree)),
      'p',
    ),
    highestNumber(
      groups.map((group) => group.id),
      'g',
    ),
  );
  return { groups, activeGroupId };
}

/** A map that is not a JSON object gives an empty one; entries that are not texts are dropped. */
export function readLastScreens(text: string | null): Record<string, string> {
  if (text === null) return {};
  try {
    const parsed: unknown = JSON.parse(text);
    if (!isObject(parsed)) return {};
    return Object.fromEntries(
      Object.entries(parsed).filter(
        (entry): entry is [string, string] => typeof entry[1] === 'string',
      ),
    );
  } catch {
    return {};
  }
}

/** The conversation named in a "/live/<id>" address, or null. */
export function sessionFromAddress(pathname: string): string | null {
  const match = /^\/live\/([^/]+)/.exec(pathname);
  if (!match?.[1]) return null;
  try {
    return decodeURIComponent(match[1]);
  } catch {
    return null;
  }
}

export interface ProjectPlace {
  id: string;
  path: string;
}

/** The project whose folder is the given folder or holds it; the longest such path wins. */
export function projectOfFolder(projects: ProjectPlace[], folder: string): string {
  const target = normalizePath(folder);
  if (target === '') return DEFAULT_PROJECT;
  let best: ProjectPlace | undefined;
  let bestLength = -1;
  for (const project of projects) {
    const path = normalizePath(project.path);
    if (path === '') continue;
    const inside = target === path || target.startsWith(path.endsWith('/') ? path : path + '/');
    if (inside && path.length > bestLength) {
      best = project;
      bestLength = path.length;
    }
  }
  return best?.id ?? DEFAULT_PROJECT;
}

/** The project of a conversation: only an exact folder match counts. */
export function projectOfSession(projects: ProjectPlace[], directory: string | undefined): string {
  if (!directory) return DEFAULT_PROJECT;
  const target = normalizePath(directory);
  return projects.find((project) => normalizePath(project.path) === target)?.id ?? DEFAULT_PROJECT;
}

/**
 * The project a screen should get: its first conversation that belongs to one, else its first
 * terminal or files pane whose folder does.
 */
export function inferGroupProject(
  group: Group,
  projects: ProjectPlace[],
  sessionDirectory: (sessionId: string) => string | undefined,
): string {
  const panes = leaves(group.tree);
  for (const pane of panes) {
    if (pane.content || !pane.sessionId) continue;
    const project = projectOfSession(projects, sessionDirectory(pane.sessionId));
    if (project !== DEFAULT_PROJECT) return project;
  }
  for (const pane of panes) {
    const folder = contentFolder(pane.content);
    if (folder === undefined) continue;
    const project = projectOfFolder(projects, folder);
    if (project !== DEFAULT_PROJECT) return project;
  }
  return DEFAULT_PROJECT;
}

function contentFolder(content: PaneContent | undefined): string | undefined {
  if (content?.kind === 'terminal') return content.cwd;
  if (content?.kind === 'files') return content.path;
  return undefined;
}

// The agent names a new conversation "New session - 2025-03-07T09:05:00.000Z" until it has a title.
const AUTOMATIC_TITLE = /^(New|Child) session - \d{4}-\d{2}-\d{2}T/;

/** Whether a character takes two columns: CJK, Hangul and full-width forms. */
function isWide(code: number): boolean {
  return (
    (code >= 0x1100 && code <= 0x115f) ||
    (code >= 0x2e80 && code <= 0xa4cf) ||
    (code >= 0xa960 && code <= 0xa97f) ||
    (code >= 0xac00 && code <= 0xd7a3) ||
    (code >= 0xf900 && code <= 0xfaff) ||
    (code >= 0xfe30 && code <= 0xfe4f) ||
    (code >= 0xff00 && code <= 0xff60) ||
    (code >= 0xffe0 && code <= 0xffe6) ||
    (code >= 0x20000 && code <= 0x3fffd)
  );
}

export const LABEL_WIDTH = 16;

/** A text cut to `width` columns (wide characters count two), with "…" when it was cut. */
export function cutToWidth(text: string, width: number): string {
  let used = 0;
  let end = 0;
  for (const char of text) {
    used += isWide(char.codePointAt(0)!) ? 2 : 1;
    if (used > width) return text.slice(0, end) + '…';
    end += char.length;
  }
  return text;
}

/** A conversation's tab label: its title, unless it has none of its own yet. */
export function conversationLabel(title: string | undefined): string | undefined {
  const trimmed = title?.trim() ?? '';
  if (trimmed === '' || AUTOMATIC_TITLE.test(trimmed)) return undefined;
  return cutToWidth(trimmed, LABEL_WIDTH);
}

/** The last component of a path, split at either slash. */
export function lastComponent(path: string): string {
  return path.split(/[\\/]/).filter(Boolean).pop() ?? path;
}

export function groupLabel(
  group: Group,
  index: number,
  defaultName: (n: number) => string,
  contentLabel: (content: PaneContent) => string,
  sessionLabel: (sessionId: string) => string | undefined,
): string {
  const name = group.name.trim();
  if (name) return name;
  for (const pane of leaves(group.tree)) {
    const label = paneLabel(pane, contentLabel, sessionLabel);
    if (label) return label;
  }
  return defaultName(index + 1);
}

function paneLabel(
  pane: LeafNode,
  contentLabel: (content: PaneContent) => string,
  sessionLabel: (sessionId: string) => string | undefined,
): string | undefined {
  if (pane.content) return contentLabel(pane.content);
  if (pane.sessionId) return sessionLabel(pane.sessionId);
  return undefined;
}
