import { describe, expect, it } from 'vitest';
import {
  anomalyColour,
  CELL_LIMIT,
  graticuleStep,
  latitudeLabel,
  longitudeLabel,
  nearestIndex,
  readAnomaly,
} from './anomaly';

describe('readAnomaly', () => {
  it('reads a list by its named value column', () => {
    const grid = readAnomaly(
      [
        '# monthly anomaly',
        'latitude; longitude; station; temp_anomaly',
        '10; 20; a; 1.5',
        '-10; 20; b; -0.5',
        '10; 40; c; ',
        'x; 40; d; 9',
      ].join('\n'),
    );
    expect(grid.lats).toEqual([-10, 10]);
    expect(grid.lons).toEqual([20, 40]);
    expect(grid.unit).toBe('temp_anomaly');
    expect(grid.values.map((row) => [...row])).toEqual([
      [-0.5, NaN],
      [1.5, NaN],
    ]);
    expect([grid.min, grid.max, grid.absMax]).toEqual([-0.5, 1.5, 1.5]);
  });

  it('takes the first other column without a named one, and "lat…" names as latitude', () => {
    const grid = readAnomaly('latent_heat,lon,x\n5,6,2\n');
    expect([grid.lats, grid.lons, grid.unit]).toEqual([[5], [6], 'x']);
  });

  it('reads a labelled grid', () => {
    const grid = readAnomaly('label,0,90,180\n45,-1,-2,\n-45,-3,-4,-0.5\n');
    expect(grid.lons).toEqual([0, 90, 180]);
    expect(grid.lats).toEqual([-45, 45]);
    expect(grid.values.map((row) => [...row])).toEqual([
      [-3, -4, -0.5],
      [-1, -2, NaN],
    ]);
    expect(grid.unit).toBeUndefined();
    expect(grid.absMax).toBe(4);
  });

  it('refuses a grid with more cells than can be drawn', () => {
    // 40,000 rows on distinct latitudes and longitudes span 1.6 × 10^9 cells.
    const rows = Array.from({ length: 40000 }, (_, i) => `${i / 1000},${i / 1000},1`);
    expect(40000 * 40000).toBeGreaterThan(CELL_LIMIT);
    expect(() => readAnomaly(['lat,lon,value', ...rows].join('\n'))).toThrow(
      'grid of 40000 × 40000 cells is larger than the 4,000,000 cells that can be drawn',
    );
  });

  it.each([
    ['lat,lon,v', 'no grid data'],
    ['lat,lon\n1,2', 'no value column in the anomaly CSV'],
    ['lat,lon,v\n1,2,\n3,4,x', 'anomaly CSV has no finite values'],
    ['a,b,c\n1,2,3', 'unrecognized anomaly format (need lat/lon columns or a labeled grid)'],
    ['label\n1', 'unrecognized anomaly format (need lat/lon columns or a labeled grid)'],
    ['label,0,90\n10,,\n', 'labeled grid has no finite values'],
  ])('refuses %j', (text, message) => {
    expect(() => readAnomaly(text)).toThrow(message);
  });
});

describe('drawing', () => {
  it('colours values on a diverging scale', () => {
    expect(anomalyColour(0, 2)).toEqual([247, 247, 247]);
    expect(anomalyColour(-2, 2)).toEqual([33, 102, 172]);
    expect(anomalyColour(9, 2)).toEqual([178, 24, 43]);
    expect(anomalyColour(NaN, 2)).toEqual([210, 210, 210]);
  });

  it.each([
    [longitudeLabel, 0, '0°'],
    [longitudeLabel, 180, '180°'],
    [longitudeLabel, -180, '180°'],
    [longitudeLabel, 200, '160°W'],
    [longitudeLabel, 30, '30°E'],
    [latitudeLabel, 0, '0°'],
    [latitudeLabel, -45, '45°S'],
    [latitudeLabel, 60, '60°N'],
  ])('labels %#', (label, value, text) => {
    expect(label(value)).toBe(text);
  });

  it('picks graticule steps and the nearest grid line', () => {
    expect([40, 100, 180, 360, 1000].map(graticuleStep)).toEqual([10, 15, 30, 45, 90]);
    expect(nearestIndex([0, 10, 20], 5)).toBe(0);
    expect(nearestIndex([0, 10, 20], 16)).toBe(2);
  });
});
