import { expect, it } from 'vitest';
import { maskSecrets } from './maskSecrets';

it.each([
  ['provider key', 'auth failed for sk-abcdef123456', 'auth failed for ***'],
  ['long credential', 'token 0123456789abcdef0123456789abcdef01 rejected', 'token *** rejected'],
  ['ordinary words stay', 'read /data/run 1.csv: not found', 'read /data/run 1.csv: not found'],
  [
    'long path stays',
    '/home/ana/experiments/2026-12-17/protein_folding_run_42/out',
    '/home/ana/experiments/2026-12-17/protein_folding_run_42/out',
  ],
  ['short hash stays', 'commit 7e5c4b1 failed', 'commit 7e5c4b1 failed'],
])('%s', (_name, input, expected) => {
  expect(maskSecrets(input)).toBe(expected);
});
