// What the molecule viewer needs to know of a structure file before drawing it.
import { extensionOf } from '../../core/fileKinds';

export type MoleculeStyle = 'stick' | 'sphere' | 'cartoon';

const FORMATS: Record<string, string> = {
  cif: 'cif',
  mcif: 'cif',
  mmcif: 'cif',
  cube: 'cube',
  mol: 'sdf',
  sdf: 'sdf',
  smi: 'sdf',
  smiles: 'sdf',
  mol2: 'mol2',
  pdb: 'pdb',
  pqr: 'pqr',
  xyz: 'xyz',
};

/** The format the molecule viewer reads a file in, or null for a file that is no structure. */
export function moleculeFormat(filename: string): string | null {
  return FORMATS[extensionOf(filename)] ?? null;
}

export const isSmilesFile = (filename: string) => {
  const extension = extensionOf(filename);
  return extension === 'smi' || extension === 'smiles';
};

/** Secondary structure records, or enough atoms (or alpha carbons) to be a chain. */
export function isProteinLike(text: string): boolean {
  const lines = text.split(/\r?\n/);
  if (lines.some((line) => /^(HELIX|SHEET)\s/.test(line))) return true;
  let atoms = 0;
  let alphaCarbons = 0;
  for (const line of lines) {
    if (!/^ATOM\s/.test(line)) continue;
    atoms += 1;
    if (/^ATOM\s+\d+\s+CA\s/.test(line)) alphaCarbons += 1;
  }
  return atoms > 120 || alphaCarbons > 20;
}

export function startingStyle(filename: string, text: string): MoleculeStyle {
  const format = extensionOf(filename);
  const macromolecular = ['cif', 'mcif', 'mmcif', 'pdb', 'pqr'].includes(format);
  return macromolecular && isProteinLike(text) ? 'cartoon' : 'stick';
}

/** The most structures of a SMILES list drawn; the rest are counted, not converted. */
export const MAX_SMILES_STRUCTURES = 200;

export interface SmilesRecords {
  /** The structure records as SD text. */
  sdf: string;
  /** Lines past the cap, left unconverted. */
  notShown: number;
}

/** Structure records of a SMILES list, or null when no line holds a structure. */
export async function smilesToSdf(text: string): Promise<SmilesRecords | null> {
  const lines = text
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter((line) => line !== '' && !line.startsWith('#'));
  if (lines.length === 0) return null;
  const { Molecule } = await import('openchemlib');
  const records: string[] = [];
  let read = 0;
  for (const line of lines) {
    if (records.length === MAX_SMILES_STRUCTURES) break;
    read += 1;
    const [smiles = '', ...rest] = line.split(/\s+/);
    const name = rest.join(' ') || `Structure ${records.length + 1}`;
    let molfile: string;
    try {
      const molecule = Molecule.fromSmiles(smiles);
      if (molecule.getAllAtoms() === 0) continue;
      molecule.inventCoordinates();
      molfile = molecule.toMolfile();
    } catch {
      continue;
    }
    const body = molfile.replace(/\n+$/, '').split('\n');
    body[0] = name;
    records.push(body.join('\n'));
  }
  if (records.length === 0) return null;
  return { sdf: records.join('\n$$$$\n') + '\n$$$$\n', notShown: lines.length - read };
}
