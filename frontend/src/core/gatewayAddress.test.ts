import { describe, expect, it } from 'vitest';
import { isOwnAddress, tokenFromAddress, withQuery } from './gatewayAddress';

describe('tokenFromAddress', () => {
  it.each([
    ['query only', '?token=abc', '', 'abc'],
    ['fragment wins over query', '?token=query', '#token=frag', 'frag'],
    ['surrounding spaces trimmed', '?token=%20abc%20', '', 'abc'],
    ['blank fragment value is taken and ignored', '?token=query', '#token=%20', null],
    ['blank query', '?token=', '', null],
    ['no token', '?other=1', '#x=2', null],
    ['fragment among other parameters', '', '#a=1&token=t2', 't2'],
  ])('%s', (_name, search, hash, expected) => {
    expect(tokenFromAddress(search, hash)).toBe(expected);
  });
});

describe('isOwnAddress', () => {
  const origin = 'http://192.168.1.5:4321';
  it.each([
    ['empty address', '', true],
    ['root-relative path', '/v1/runs', true],
    ['same origin', 'http://192.168.1.5:4321/v1/runs', true],
    ['other origin', 'https://api.example.com/v1/models', false],
    ['other port', 'http://192.168.1.5:9999/v1/runs', false],
    ['protocol-relative other host', '//evil.example/v1', false],
    ['host that merely starts like the origin', 'http://192.168.1.5:4321.evil.example/', false],
    ['relative path', 'v1/runs', true],
  ])('%s', (_name, address, expected) => {
    expect(isOwnAddress(address, origin)).toBe(expected);
  });
});

it('withQuery leaves out absent values and encodes the rest', () => {
  expect(
    withQuery('/v1/fs/list', [
      ['path', 'a b/c&d'],
      ['root', null],
      ['dir', undefined],
    ]),
  ).toBe('/v1/fs/list?path=a%20b%2Fc%26d');
  expect(withQuery('/v1/runs', [])).toBe('/v1/runs');
});
