import { expect, it } from 'vitest';
import { maskedErrorText, maskSecrets } from './maskSecrets';

it.each([
  ['provider key keeps its prefix', 'auth failed for sk-abcdef123456', 'auth failed for sk-***'],
  ['code host token', 'push with ghp_0123456789abcdefXYZ denied', 'push with ghp-*** denied'],
  ['chat token', 'slack said xoxb-1234-abcdef', 'slack said xoxb-***'],
  [
    'bearer credential',
    'header Authorization: Bearer abc.def.ghi.jkl0 bad',
    'header Authorization: Bearer *** bad',
  ],
  ['basic credential, any case', 'BASIC dXNlcjpwYXNzd29yZA== sent', 'BASIC *** sent'],
  ['short bearer stays', 'Bearer short', 'Bearer short'],
  ['long credential', 'token 0123456789abcdef0123456789abcdef01 rejected', 'token *** rejected'],
  ['ordinary words stay', 'read /data/run 1.csv: not found', 'read /data/run 1.csv: not found'],
  ['prefix-like words stay', 'task-abcdefgh and sk-learn', 'task-abcdefgh and sk-learn'],
  [
    'long path stays',
    '/home/ana/experiments/2026-12-17/protein_folding_run_42/out',
    '/home/ana/experiments/2026-12-17/protein_folding_run_42/out',
  ],
  ['short hash stays', 'commit 7e5c4b1 failed', 'commit 7e5c4b1 failed'],
])('%s', (_name, input, expected) => {
  expect(maskSecrets(input)).toBe(expected);
});

it('cuts a masked error text to 300 characters', () => {
  const text = `${'word '.repeat(100)}sk-abcdefghijkl`;
  expect(maskedErrorText(text)).toBe(`${text.slice(0, 300)}…`);
  expect(maskedErrorText('rate limited for sk-abcdefghijkl')).toBe('rate limited for sk-***');
});
