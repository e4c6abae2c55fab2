// The skills screen's list: where each skill comes from, which ones a scope and a search keep, and
// the short version text of a detected tool.
import { asObject } from './jsonShape';

export type SkillSource = 'builtin' | 'user' | 'project';
export type SkillScope = 'all' | 'project' | 'global';

export interface SkillEntry {
  name: string;
  description: string;
  location: string;
}

export const BUILT_IN_LOCATION = '<built-in>';

/** Where a skill comes from, read from its SKILL.md path; a skill without a path has none. */
export function skillSource(location: string): SkillSource | null {
  if (!location) return null;
  const path = location.replaceAll('\\', '/');
  if (path === BUILT_IN_LOCATION || path.includes('/builtin/')) return 'builtin';
  if (path.includes('/xdg-config/opencode/skills/user/')) return 'user';
  if (path.includes('/xdg-config/opencode/skills/')) return 'builtin';
  if (path.includes('/.opencode/')) return 'project';
  return 'user';
}

const SCOPE_SOURCES: Record<SkillScope, SkillSource[] | null> = {
  all: null,
  project: ['project'],
  global: ['builtin', 'user'],
};

const text = (value: unknown) => (typeof value === 'string' ? value : '');

/** The catalogue's skill records, as far as they have a name. */
export function skillEntries(records: unknown[]): SkillEntry[] {
  return records.flatMap((record) => {
    const fields = asObject(record);
    if (!fields) return [];
    const name = text(fields.name);
    if (!name) return [];
    return [{ name, description: text(fields.description), location: text(fields.location) }];
  });
}

export function visibleSkills(
  skills: SkillEntry[],
  scope: SkillScope,
  query: string,
): SkillEntry[] {
  const sources = SCOPE_SOURCES[scope];
  const needle = query.trim().toLowerCase();
  return skills
    .filter((skill) => {
      if (!sources) return true;
      const source = skillSource(skill.location);
      return source !== null && sources.includes(source);
    })
    .filter(
      (skill) =>
        skill.name.toLowerCase().includes(needle) ||
        skill.description.toLowerCase().includes(needle),
    )
    .sort((a, b) => a.name.localeCompare(b.name));
}

/** Only a skill with a file of its own can be read, and only the desktop can read it. */
export const skillOpens = (skill: SkillEntry, desktopApp: boolean) =>
  desktopApp && skill.location !== '' && skill.location !== BUILT_IN_LOCATION;

/** "Python 3.11.4" → "3.11.4": the first run of digits and dots that starts and ends with a digit. */
export function shortVersion(version: string): string {
  return /\d(?:[\d.]*\d)?/.exec(version)?.[0] ?? version;
}
