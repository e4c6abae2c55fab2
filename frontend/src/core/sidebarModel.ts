// What the sidebar, the Projects screen and the History screen list, and in which order.
import type { SessionSummary } from './agentRecords';
import { normalizePath } from './normalizedPath';
import { asObject } from './jsonShape';

export interface ProjectEntry {
  id: string;
  name: string;
  path: string;
  createdAt: number;
  pinned: boolean;
  imported: boolean;
  importedFrom: string | null;
  importMode: 'copy' | 'in-place' | null;
}

/** Milliseconds, as the back end writes it; a text is read as a number or a date. */
function createdAtOf(value: unknown): number {
  if (typeof value === 'number' && Number.isFinite(value)) return value;
  if (typeof value !== 'string' || value.trim() === '') return 0;
  const number = Number(value);
  if (Number.isFinite(number)) return number;
  const date = Date.parse(value);
  return Number.isNaN(date) ? 0 : date;
}

/** A project record of the back end, or undefined when it lacks an id or a folder. */
export function readProject(raw: unknown): ProjectEntry | undefined {
  const value = asObject(raw);
  if (!value) return undefined;
  const text = (key: string) => (typeof value[key] === 'string' ? value[key] : '');
  if (!text('id') || !text('path')) return undefined;
  const mode = text('importMode');
  return {
    id: text('id'),
    name: text('name') || text('id'),
    path: text('path'),
    createdAt: createdAtOf(value.createdAt),
    pinned: value.pinned === true,
    imported: value.imported === true,
    importedFrom: text('importedFrom') || null,
    importMode: mode === 'copy' || mode === 'in-place' ? mode : null,
  };
}

export const SIDEBAR_SESSIONS = 12;
export const SIDEBAR_UNPINNED_PROJECTS = 5;

export const sessionTime = (session: SessionSummary): number | undefined =>
  session.updated ?? session.created;

export interface SessionGrouping {
  byProject: Map<string, SessionSummary[]>;
  loose: SessionSummary[];
}

/** Top-level sessions under the project whose folder is theirs, in the order given. */
export function groupSessions(
  projects: ProjectEntry[],
  sessions: SessionSummary[],
): SessionGrouping {
  const byFolder = new Map<string, string>();
  for (const project of projects) {
    const folder = normalizePath(project.path);
    if (folder !== '' && !byFolder.has(folder)) byFolder.set(folder, project.id);
  }
  const byProject = new Map<string, SessionSummary[]>(projects.map((project) => [project.id, []]));
  const loose: SessionSummary[] = [];
  for (const session of sessions) {
    if (session.parentId) continue;
    const owner = session.directory ? byFolder.get(normalizePath(session.directory)) : undefined;
    if (owner === undefined) loose.push(session);
    else byProject.get(owner)!.push(session);
  }
  return { byProject, loose };
}

/** The newest activity among the project's sessions that have a folder, else its creation. */
export function projectRecency(project: ProjectEntry, sessions: SessionSummary[]): number {
  let newest: number | undefined;
  for (const session of sessions)
    if (session.directory && session.updated !== undefined)
      newest = Math.max(newest ?? session.updated, session.updated);
  return newest ?? project.createdAt;
}

/** Every pinned project, then the first few unpinned ones, each by recency; and how many are left. */
export function sidebarProjects(
  projects: ProjectEntry[],
  byProject: Map<string, SessionSummary[]>,
): { shown: ProjectEntry[]; hidden: number } {
  const recency = new Map(
    projects.map((project) => [
      project.id,
      projectRecency(project, byProject.get(project.id) ?? []),
    ]),
  );
  const sorted = projects.slice().sort((a, b) => recency.get(b.id)! - recency.get(a.id)!);
  const pinned = sorted.filter((project) => project.pinned);
  const unpinned = sorted.filter((project) => !project.pinned);
  const shown = [...pinned, ...unpinned.slice(0, SIDEBAR_UNPINNED_PROJECTS)];
  return { shown, hidden: projects.length - shown.length };
}

export function firstOf<T>(items: T[], limit: number): { shown: T[]; surplus: number } {
  return { shown: items.slice(0, limit), surplus: Math.max(0, items.length - limit) };
}

export type TimeGroup = 'today' | 'yesterday' | 'week' | 'month' | 'older';
export const TIME_GROUPS: TimeGroup[] = ['today', 'yesterday', 'week', 'month', 'older'];
const DAY = 24 * 60 * 60 * 1000;

export function localMidnight(now: Date): number {
  return new Date(now.getFullYear(), now.getMonth(), now.getDate()).getTime();
}

export function timeGroupOf(time: number | undefined, now: Date): TimeGroup {
  if (time === undefined) return 'older';
  const midnight = localMidnight(now);
  if (time >= midnight) return 'today';
  if (time >= midnight - DAY) return 'yesterday';
  if (time >= midnight - 7 * DAY) return 'week';
  if (time >= midnight - 30 * DAY) return 'month';
  return 'older';
}

/** The items under their time group's heading, in the headings' order, empty groups left out. */
export function groupByTime<T>(
  items: T[],
  timeOf: (item: T) => number | undefined,
  now: Date,
): { group: TimeGroup; items: T[] }[] {
  const buckets = new Map<TimeGroup, T[]>();
  for (const item of items) {
    const group = timeGroupOf(timeOf(item), now);
    buckets.set(group, [...(buckets.get(group) ?? []), item]);
  }
  return TIME_GROUPS.filter((group) => buckets.has(group)).map((group) => ({
    group,
    items: buckets.get(group)!,
  }));
}

const DEFAULT_TITLE = /^(New session|Child session) - (\d{4}-\d{2}-\d{2}T[0-9:.]+Z)$/;

/** The agent server's own default titles: which kind, and their time stamp when it parses. */
export function defaultTitle(title: string): { kind: 'new' | 'subtask'; at: Date | null } | null {
  const match = DEFAULT_TITLE.exec(title);
  if (!match) {
    if (title.startsWith('New session - ')) return { kind: 'new', at: null };
    if (title.startsWith('Child session - ')) return { kind: 'subtask', at: null };
    return null;
  }
  const at = new Date(match[2]!);
  return {
    kind: match[1] === 'New session' ? 'new' : 'subtask',
    at: Number.isNaN(at.getTime()) ? null : at,
  };
}

export type Age =
  { unit: 'now' } | { unit: 'minute' | 'hour' | 'day' | 'week' | 'month' | 'year'; value: number };

export function relativeAge(time: number, now: number): Age {
  const seconds = Math.max(0, (now - time) / 1000);
  if (seconds < 60) return { unit: 'now' };
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return { unit: 'minute', value: minutes };
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return { unit: 'hour', value: hours };
  const days = Math.floor(hours / 24);
  if (days < 7) return { unit: 'day', value: days };
  if (days < 30) return { unit: 'week', value: Math.floor(days / 7) };
  const months = Math.floor(days / 30);
  if (months < 12) return { unit: 'month', value: months };
  return { unit: 'year', value: Math.floor(days / 365) };
}

const components = (path: string) =>
  path
    .replace(/[\\/]+$/, '')
    .split(/[\\/]/)
    .filter((part, index) => part !== '' || index === 0);

/** Whether the folder lies at or below the base folder, component by component. */
export function isInsideFolder(folder: string, base: string): boolean {
  const inner = components(folder);
  const outer = components(base);
  if (outer.length === 0 || (outer.length === 1 && outer[0] === '')) return false;
  return outer.length <= inner.length && outer.every((part, index) => inner[index] === part);
}

export type SidebarSection = 'work' | 'spaces' | 'settings';
const SPACE_SETTINGS = ['memory', 'connectors', 'browser', 'computer', 'compute'];

export function sidebarSection(pathname: string): SidebarSection {
  const under = (root: string) => pathname === root || pathname.startsWith(root + '/');
  if (under('/files') || under('/notebooks') || under('/runs')) return 'spaces';
  if (!under('/settings')) return 'work';
  const section = pathname.split('/')[2] ?? '';
  return SPACE_SETTINGS.includes(section) ? 'spaces' : 'settings';
}

/** Whether the folder is the chat folder, where conversations without a project live. */
export function isChatFolder(directory: string | undefined): boolean {
  if (!directory) return false;
  return normalizePath(directory).split('/').pop() === '.tamsu-chats';
}
