import { describe, expect, it } from 'vitest';
import { readDoscar, readEigenval } from './vasp';

const DOS_HEADER = ['   1   1   1   0', '  0.1E+02', '  1E-10', '  CAR', ' unknown system'];

describe('readDoscar', () => {
  it('reads the total DOS with three columns', () => {
    const text = [
      ...DOS_HEADER,
      '  10.0  -5.0   4   5.5   1.0',
      '  -5.0   0.0   0.0',
      '  -4.0   1.5   1.5',
      '  -3.0   2.5   4.0',
      '  -2.0   0.5',
      '  -1.0   9.0   9.0',
    ].join('\r\n');
    expect(readDoscar(text)).toEqual({
      efermi: 5.5,
      nedos: 3,
      spin: false,
      energies: [-5, -4, -3],
      up: [0, 1.5, 2.5],
    });
  });

  it('reads spin-up and spin-down with five columns', () => {
    const text = [...DOS_HEADER, '  1 -1 2 0.2 1', ' -1 0.5 0.25 0 0', ' 1 1.5 1.25 1 1'].join(
      '\n',
    );
    expect(readDoscar(text)).toMatchObject({ spin: true, up: [0.5, 1.5], down: [0.25, 1.25] });
  });

  it('stops at the first short line when the control line claims more', () => {
    const rows = Array.from({ length: 200 }, (_, i) => `${i} 1 ${i}`);
    const text = [...DOS_HEADER, '  10 -5 301 0 1', ...rows, '0 0', ...rows].join('\n');
    expect(readDoscar(text).nedos).toBe(200);
  });

  it.each([
    ['a, b', 'not a DOSCAR (too few lines)'],
    [[...DOS_HEADER, '1 2 3', '0 1 1'].join('\n'), 'DOSCAR control line malformed'],
    [[...DOS_HEADER, '1 2 0 4', '0 1 1'].join('\n'), 'DOSCAR NEDOS invalid'],
    [[...DOS_HEADER, '1 2 3 4', 'text only'].join('\n'), 'DOSCAR has no DOS rows'],
  ])('refuses %#', (text, message) => {
    expect(() => readDoscar(text)).toThrow(message);
  });
});

const EIGEN_HEADER = ['    1    1    1    1', '  0.1E+02', '  1E-10', '  CAR', ' system'];

describe('readEigenval', () => {
  it('reads k-point blocks separated by blank lines', () => {
    const text = [
      ...EIGEN_HEADER,
      '     8     2     2',
      '',
      '  0.0 0.0 0.0  0.5',
      '    1   -3.5',
      '    2    1.25',
      '',
      '  0.5 0.0 0.0  0.5',
      '    1   -2.5',
      '    2    2.0',
    ].join('\n');
    expect(readEigenval(text)).toEqual({
      nkpts: 2,
      nbands: 2,
      spin: false,
      kpoints: [
        [0, 0, 0],
        [0.5, 0, 0],
      ],
      bands: [
        [-3.5, -2.5],
        [1.25, 2],
      ],
      eMin: -3.5,
      eMax: 2,
    });
  });

  it('keeps the bands read before the file was cut', () => {
    const text = [
      ...EIGEN_HEADER,
      ' 8 3 2',
      '0 0 0 1',
      '1 -1 -1.5 1 1',
      '2 1 0.5 1 1',
      '0.5 0 0 1',
      '1 -0.5 -0.75 1 1',
    ].join('\n');
    const bands = readEigenval(text);
    expect(bands).toMatchObject({ nkpts: 2, spin: true, eMin: -1.5, eMax: 1 });
    expect(bands.bands).toEqual([[-1, -0.5], [1]]);
    expect(bands.bandsDown).toEqual([[-1.5, -0.75], [0.5]]);
  });

  it.each([
    ['x', 'not an EIGENVAL (too few lines)'],
    [[...EIGEN_HEADER, '8 2', '0 0 0'].join('\n'), 'EIGENVAL control line malformed'],
    [[...EIGEN_HEADER, '8 0 2', '0 0 0'].join('\n'), 'EIGENVAL NKPTS/NBANDS invalid'],
    // Counts no file of this size can hold are refused before anything is made for them.
    [
      [...EIGEN_HEADER, '8 1000000000 1000000000', '0 0 0', '1 1'].join('\n'),
      'EIGENVAL NKPTS/NBANDS invalid',
    ],
    [[...EIGEN_HEADER, '8 2 2', '', ''].join('\n'), 'EIGENVAL has no k-points'],
  ])('refuses %#', (text, message) => {
    expect(() => readEigenval(text)).toThrow(message);
  });
});
