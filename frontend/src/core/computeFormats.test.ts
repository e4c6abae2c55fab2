import { describe, expect, it } from 'vitest';
import { formatSize, gatewayLink, machineChips, readPort, slurmText } from './computeFormats';

// Texts by key with their arguments, so that a chip shows which key and count it chose.
const t = (key: string, options?: Record<string, unknown>) =>
  `${key}${options ? JSON.stringify(options) : ''}`;

describe('remote machines', () => {
  it.each([
    [512, '512 B'],
    [1536, '1.5 KB'],
    [10_240, '10 KB'],
    [1023, '1023 B'],
    [3 * 1024 ** 3, '3.0 GB'],
    [2 * 1024 ** 5, '2.0 PB'],
    [4096 * 1024 ** 5, '4096 PB'],
    [null, '?'],
  ])('%s bytes read %s', (bytes, text) => expect(formatSize(bytes)).toBe(text));

  it.each([
    ['slurm 23.02.1', 'Slurm 23.02.1'],
    ['SLURM  22.05', 'Slurm 22.05'],
    ['Slurm 24.11', 'Slurm 24.11'],
  ])('%s reads %s', (raw, shown) => expect(slurmText(raw)).toBe(shown));

  it.each([
    ['one core', { reachable: true, cores: 1 }, ['compute.cores{"count":1}']],
    [
      'two GPUs of one name',
      { reachable: true, gpus: [{ name: 'A100' }, { name: 'A100' }] },
      ['compute.sameGpus{"count":2,"name":"A100"}'],
    ],
    [
      'two GPUs of different names',
      { reachable: true, gpus: [{ name: 'A100' }, { name: 'T4' }] },
      ['compute.gpus{"count":2}'],
    ],
    [
      'everything, in order',
      {
        reachable: true,
        cores: 8,
        mem_total_bytes: 16 * 1024 ** 3,
        disk_free_bytes: 200 * 1024 ** 3,
        slurm: 'slurm 23.02.1',
      },
      ['compute.cores{"count":8}', '16 GB', 'compute.free{"size":"200 GB"}', 'Slurm 23.02.1'],
    ],
    ['nothing known', { reachable: true }, []],
  ])('chips of %s', (_, probe, chips) => expect(machineChips(probe, t)).toEqual(chips));
});

describe('gateway', () => {
  it.each([
    ['', { port: null }],
    ['  ', { port: null }],
    ['4098', { port: 4098 }],
    ['1', { port: 1 }],
    ['65535', { port: 65535 }],
    ['0', { invalid: true }],
    ['65536', { invalid: true }],
    ['80.5', { invalid: true }],
    ['-1', { invalid: true }],
    ['12ab', { invalid: true }],
  ])('port field %j reads %j', (text, read) => expect(readPort(text)).toEqual(read));

  it.each([
    ['http://127.0.0.1:4098', 'a+b/c=', 'http://127.0.0.1:4098/#token=a%2Bb%2Fc%3D'],
    ['http://127.0.0.1:4098', '', 'http://127.0.0.1:4098'],
    ['http://127.0.0.1:4098', null, 'http://127.0.0.1:4098'],
  ])('the link of %s with token %j', (address, token, link) =>
    expect(gatewayLink(address, token)).toBe(link),
  );
});
