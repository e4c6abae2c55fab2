import { expect, it } from 'vitest';
import { datasetLine, parseReport, reportFields } from './largeFileReport';

it('lists the probe fields that are present, in their fixed order, skipping odd values', () => {
  const report = parseReport({
    samples: ['S1', 'S2', 3],
    n_columns: 12,
    read_length: { min: 35, max: 151, mean: 148.2 },
    approx_rows: 1_200_000,
    num_rows: 'many',
    size: '1.2 GB',
    gzipped: true,
    format: 'csv',
    approx_variants: Number.NaN,
  });
  expect(reportFields(report)).toEqual([
    { key: 'format', value: 'csv' },
    { key: 'size', value: '1.2 GB', gzipped: true },
    { key: 'approxRows', value: 1_200_000 },
    { key: 'columns', value: 12 },
    { key: 'readLength', min: 35, max: 151, mean: 148.2 },
    { key: 'samples', value: 'S1, S2' },
  ]);
  expect(reportFields(parseReport('not json'))).toEqual([]);
  expect(reportFields(parseReport([1, 2]))).toEqual([]);
});

it('writes a dataset as its path, its shape and its type', () => {
  expect(datasetLine({ path: '/entry/data', shape: [2048, 2048, 16], dtype: 'uint16' })).toBe(
    '/entry/data [2048×2048×16] uint16',
  );
});
