import { describe, expect, it } from 'vitest';
import { lowerHull, readPhase } from './phase';

const phase = (entries: unknown[], elements: unknown = ['Fe', 'C']) =>
  readPhase(JSON.stringify({ elements, entries }));
const entry = (formula: string, fe: number, c: number, energy: number) => ({
  formula,
  composition: { Fe: fe, C: c },
  formation_energy_per_atom: energy,
});

describe('readPhase', () => {
  it('marks the hull phases stable and measures the others above it', () => {
    const diagram = phase([
      entry('Fe', 1, 0, 0),
      entry('C', 0, 1, 0),
      entry('FeC', 1, 1, -0.3),
      entry('Fe2C', 2, 1, -0.1),
    ]);
    expect(diagram.hull).toEqual([
      { formula: 'Fe', x: 0, y: 0 },
      { formula: 'FeC', x: 0.5, y: -0.3 },
      { formula: 'C', x: 1, y: 0 },
    ]);
    expect(diagram.entries.map((e) => e.stable)).toEqual([true, true, true, false]);
    // The line from Fe to FeC lies at -0.2 at x = 1/3.
    expect(diagram.entries[3]!.eAboveHull).toBeCloseTo(0.1);
  });

  it('keeps only the lowest energy of one composition on the hull', () => {
    const diagram = phase([
      entry('Fe', 1, 0, 0),
      entry('FeC-beta', 1, 1, -0.1),
      entry('FeC', 1, 1, -0.3),
      entry('C', 0, 1, 0),
      entry('C-graphene', 0, 2, 0.2),
    ]);
    expect(diagram.hull.map((point) => [point.x, point.y])).toEqual([
      [0, 0],
      [0.5, -0.3],
      [1, 0],
    ]);
    expect(diagram.entries.map((e) => e.stable)).toEqual([true, false, true, true, false]);
    expect(diagram.entries[1]!.eAboveHull).toBeCloseTo(0.2);
    expect(diagram.entries[4]!.eAboveHull).toBeCloseTo(0.2);
  });

  it('keeps the lower hull strictly convex', () => {
    const points = [
      { x: 0, y: 0 },
      { x: 0.25, y: -0.1 },
      { x: 0.5, y: -0.2 },
      { x: 1, y: 0 },
    ];
    expect(lowerHull(points)).toEqual([points[0], points[2], points[3]]);
  });

  it.each([
    ['{', /^not valid JSON: /],
    [
      JSON.stringify({ elements: ['A', 'B', 'C'], entries: [] }),
      'binary phase diagram needs exactly 2 elements',
    ],
    [JSON.stringify({ elements: ['A', 'B'] }), 'no entries'],
    [JSON.stringify({ elements: ['A', 'B'], entries: [{ formula: 'A' }] }), /^not valid JSON: /],
  ])('refuses %s', (text, message) => {
    expect(() => readPhase(text)).toThrow(message);
  });
});
