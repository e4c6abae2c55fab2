// Reading the total density of states of a DOSCAR and the band energies of an EIGENVAL.

export interface DosData {
  efermi: number;
  nedos: number;
  spin: boolean;
  energies: number[];
  up: number[];
  down?: number[];
}

export interface BandData {
  nkpts: number;
  nbands: number;
  spin: boolean;
  kpoints: [number, number, number][];
  bands: number[][];
  bandsDown?: number[][];
  eMin: number;
  eMax: number;
}

const linesOf = (text: string) => text.split(/\r?\n/);

/** The parts of a line that read as finite numbers. */
export function numbersOf(line: string | undefined): number[] {
  if (!line) return [];
  return line
    .trim()
    .split(/\s+/)
    .filter((part) => part !== '')
    .map(Number)
    .filter((value) => Number.isFinite(value));
}

export function readDoscar(text: string): DosData {
  const lines = linesOf(text);
  if (lines.length < 7) throw new Error('not a DOSCAR (too few lines)');
  const control = numbersOf(lines[5]);
  if (control.length < 4) throw new Error('DOSCAR control line malformed');
  const nedos = Math.round(control[2]!);
  const efermi = control[3]!;
  if (!Number.isFinite(nedos) || nedos <= 0) throw new Error('DOSCAR NEDOS invalid');
  const energies: number[] = [];
  const up: number[] = [];
  const down: number[] = [];
  let spin = false;
  // The rows are read as they come: a claimed count larger than the file stops at its end.
  for (let i = 0; i < nedos && 6 + i < lines.length; i += 1) {
    const row = numbersOf(lines[6 + i]);
    if (row.length < 3) break;
    energies.push(row[0]!);
    if (row.length >= 5) {
      spin = true;
      up.push(row[1]!);
      down.push(row[2]!);
    } else {
      up.push(row[1]!);
      down.push(0);
    }
  }
  if (energies.length === 0) throw new Error('DOSCAR has no DOS rows');
  return {
    efermi,
    nedos: energies.length,
    spin,
    energies,
    up,
    ...(spin ? { down } : {}),
  };
}

export function readEigenval(text: string): BandData {
  const lines = linesOf(text);
  if (lines.length < 7) throw new Error('not an EIGENVAL (too few lines)');
  const control = numbersOf(lines[5]);
  if (control.length < 3) throw new Error('EIGENVAL control line malformed');
  const nkpts = Math.round(control[1]!);
  const nbands = Math.round(control[2]!);
  // Each band needs a line of its own, so a count beyond the file's lines is a false claim; the
  // per-k-point arrays then grow only with what is read.
  const body = lines.length - 6;
  if (!(nkpts > 0) || !(nbands > 0) || nkpts > body || nbands > body)
    throw new Error('EIGENVAL NKPTS/NBANDS invalid');
  const content = lines.slice(6).filter((line) => line.trim() !== '');
  const kpoints: [number, number, number][] = [];
  const bands: number[][] = Array.from({ length: nbands }, () => []);
  const bandsDown: number[][] = Array.from({ length: nbands }, () => []);
  let spin = false;
  let eMin = Infinity;
  let eMax = -Infinity;
  const track = (energy: number) => {
    if (!Number.isFinite(energy)) return;
    if (energy < eMin) eMin = energy;
    if (energy > eMax) eMax = energy;
  };
  let next = 0;
  for (let k = 0; k < nkpts && next < content.length; k += 1) {
    const point = numbersOf(content[next++]);
    kpoints.push([point[0] ?? 0, point[1] ?? 0, point[2] ?? 0]);
    for (let b = 0; b < nbands && next < content.length; b += 1) {
      const row = numbersOf(content[next++]);
      const energy = row[1] ?? NaN;
      bands[b]!.push(energy);
      track(energy);
      if (row.length >= 5) {
        spin = true;
        bandsDown[b]!.push(row[2]!);
        track(row[2]!);
      } else bandsDown[b]!.push(NaN);
    }
  }
  if (kpoints.length === 0) throw new Error('EIGENVAL has no k-points');
  const found = eMin <= eMax;
  return {
    nkpts: kpoints.length,
    nbands,
    spin,
    kpoints,
    bands,
    ...(spin ? { bandsDown } : {}),
    eMin: found ? eMin : 0,
    eMax: found ? eMax : 1,
  };
}
