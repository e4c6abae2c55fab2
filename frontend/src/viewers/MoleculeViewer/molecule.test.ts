import { describe, expect, it } from 'vitest';
import {
  isProteinLike,
  MAX_SMILES_STRUCTURES,
  moleculeFormat,
  smilesToSdf,
  startingStyle,
} from './molecule';

const atom = (serial: number, name: string) =>
  `ATOM  ${String(serial).padStart(5)} ${name.padEnd(4)} ALA A${String(serial).padStart(4)}      11.104   6.134  -6.504  1.00  0.00           C`;

describe('isProteinLike', () => {
  it.each([
    ['a helix record', 'HELIX    1   1 ALA A    1  ALA A   10  1\n', true],
    ['a sheet record', 'SHEET    1   A 2 ALA A   1  ALA A   5  0\n', true],
    ['HELIX without white space after it', 'HELIXES\n', false],
    ['121 atoms', Array.from({ length: 121 }, (_, i) => atom(i + 1, 'N')).join('\n'), true],
    ['120 atoms', Array.from({ length: 120 }, (_, i) => atom(i + 1, 'N')).join('\n'), false],
    ['21 alpha carbons', Array.from({ length: 21 }, (_, i) => atom(i + 1, 'CA')).join('\n'), true],
    ['20 alpha carbons', Array.from({ length: 20 }, (_, i) => atom(i + 1, 'CA')).join('\n'), false],
    ['a small molecule', 'HETATM    1  C1  LIG A   1       0.000   0.000   0.000\n', false],
  ])('%s', (_name, text, expected) => {
    expect(isProteinLike(text)).toBe(expected);
  });

  it('starts macromolecular files in cartoon only when protein-like', () => {
    const helix = 'HELIX    1   1 ALA A    1  ALA A   10  1\n';
    expect([
      startingStyle('p.pdb', helix),
      startingStyle('p.cif', helix),
      startingStyle('p.sdf', helix),
      startingStyle('ligand.pdb', atom(1, 'C1')),
    ]).toEqual(['cartoon', 'cartoon', 'stick', 'stick']);
    expect([moleculeFormat('A.MMCIF'), moleculeFormat('x.smi'), moleculeFormat('x.txt')]).toEqual([
      'cif',
      'sdf',
      null,
    ]);
  });
});

describe('smilesToSdf', () => {
  it('names each structure and skips comments and lines that do not parse', async () => {
    const converted = await smilesToSdf('CCO ethanol\n# a comment\n\nC1CC(\nc1ccccc1\n');
    expect(converted?.notShown).toBe(0);
    const sdf = converted?.sdf;
    const records = sdf!.split('$$$$\n');
    expect(records.at(-1)).toBe('');
    expect(records.slice(0, -1).map((record) => record.replace(/^\n/, '').split('\n')[0])).toEqual([
      'ethanol',
      'Structure 2',
    ]);
    expect(records[0]).toMatch(/^ethanol\n.*\n\n {2}3 {2}2 .*V2000\n/);
    expect(records[1]).toMatch(/\n {2}6 {2}6 .*V2000\n/);
    expect(sdf!.endsWith('M  END\n$$$$\n')).toBe(true);
  });

  it('draws the first structures of a long list and counts the rest unread', async () => {
    const lines = Array.from(
      { length: MAX_SMILES_STRUCTURES + 4801 },
      (_, i) => `C${'C'.repeat(i % 5)}O`,
    );
    const converted = await smilesToSdf(['C1CC(', ...lines].join('\n'));
    expect(converted!.sdf.match(/\$\$\$\$\n/g)).toHaveLength(MAX_SMILES_STRUCTURES);
    expect(converted!.notShown).toBe(4801);
  });

  it.each([
    ['only comments', '# nothing\n\n'],
    ['nothing parses', 'C1CC(\n)))\n'],
  ])('gives none for %s', async (_name, text) => {
    expect(await smilesToSdf(text)).toBeNull();
  });
});
