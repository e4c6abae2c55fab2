import { expect, it } from 'vitest';
import { memoryTarget } from './memoryTarget';

const projects = [
  { name: 'Decay', path: '/home/ada/research/decay' },
  { name: 'Spectra', path: '/home/ada/research/spectra' },
];

it.each([
  ['the project folder itself', '/home/ada/research/decay', 'project', 'Decay'],
  ['a differently spelt same folder', '/home/ada/research/spectra/', 'project', 'Spectra'],
  ['a folder inside a project is not the project', '/home/ada/research/decay/sub', 'global', null],
  ['a folder of no project', '/tmp/scratch', 'global', null],
  ['no folder', null, 'global', null],
] as const)('%s', (_, folder, scope, name) => {
  const target = memoryTarget(folder, projects);
  expect(target.scope).toBe(scope);
  expect(target.scope === 'project' ? target.name : null).toBe(name);
  expect(target.directory).toBe(
    target.scope === 'project' ? projects.find((p) => p.name === name)!.path : null,
  );
});
