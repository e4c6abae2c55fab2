import { describe, expect, it } from 'vitest';
import { shortVersion, skillEntries, skillOpens, skillSource, visibleSkills } from './skillCatalog';

describe('skillSource', () => {
  it.each([
    ['<built-in>', 'builtin'],
    ['/app/resources/builtin/plot/SKILL.md', 'builtin'],
    ['/home/ana/.local/share/tamsu/xdg-config/opencode/skills/user/fit/SKILL.md', 'user'],
    ['/home/ana/.local/share/tamsu/xdg-config/opencode/skills/science/fit/SKILL.md', 'builtin'],
    ['C:\\Users\\ana\\xdg-config\\opencode\\skills\\user\\fit\\SKILL.md', 'user'],
    ['C:\\Users\\ana\\xdg-config\\opencode\\skills\\pack\\fit\\SKILL.md', 'builtin'],
    ['/home/ana/Documents/Tamsu/growth/.opencode/skills/fit/SKILL.md', 'project'],
    ['/home/ana/.claude/skills/fit/SKILL.md', 'user'],
    ['', null],
  ])('%s is %s', (location, source) => {
    expect(skillSource(location)).toBe(source);
  });
});

describe('visibleSkills', () => {
  const skills = skillEntries([
    { name: 'zeta', description: 'Plot Spectra', location: '/w/.opencode/skills/zeta/SKILL.md' },
    { name: 'Alpha', description: 'fit curves', location: '<built-in>' },
    { name: 'mid', description: '', location: '/x/xdg-config/opencode/skills/user/mid/SKILL.md' },
    { name: 'loose', description: 'no file' },
    { description: 'nameless' },
  ]);
  const names = (scope: 'all' | 'project' | 'global', query = '') =>
    visibleSkills(skills, scope, query).map((skill) => skill.name);

  it('keeps a scope, sorted by name', () => {
    expect(names('all')).toEqual(['Alpha', 'loose', 'mid', 'zeta']);
    expect(names('project')).toEqual(['zeta']);
    expect(names('global')).toEqual(['Alpha', 'mid']);
  });

  it('searches names and descriptions without regard to case or surrounding spaces', () => {
    expect(names('all', '  SPECTRA ')).toEqual(['zeta']);
    expect(names('all', 'alp')).toEqual(['Alpha']);
    expect(names('project', 'fit')).toEqual([]);
  });

  it('opens only skills with a file, and only on the desktop', () => {
    const [alpha, loose, mid] = visibleSkills(skills, 'all', '');
    expect([alpha, loose, mid].map((skill) => skillOpens(skill!, true))).toEqual([
      false,
      false,
      true,
    ]);
    expect(skillOpens(mid!, false)).toBe(false);
  });
});

describe('shortVersion', () => {
  it.each([
    ['Python 3.11.4', '3.11.4'],
    ['R version 4.2.2 (2022-10-31)', '4.2.2'],
    ['uv 0.4.', '0.4'],
    ['v8', '8'],
    ['unknown', 'unknown'],
  ])('%s shows %s', (version, shown) => {
    expect(shortVersion(version)).toBe(shown);
  });
});
