import { describe, expect, it } from 'vitest';
import { isValidMirrorUrl, isValidProxyUrl, proxyRoute, proxySetting } from './runtimeSettings';

describe('proxy address', () => {
  it.each([
    ['http://127.0.0.1:7890/', true],
    ['http://127.0.0.1:7890', true],
    ['  HTTPS://proxy.lab.example:3128  ', true],
    ['socks5://127.0.0.1:1080', false],
    ['127.0.0.1:7890', false],
    ['http://127.0.0.1', false],
    ['http://127.0.0.1:port', false],
    ['http://my proxy:8080', false],
    ['http://host/path:8080', false],
    ['http://127.0.0.1:7890/extra', false],
    ['', false],
  ])('%j is valid: %s', (text, valid) => {
    expect(isValidProxyUrl(text)).toBe(valid);
  });
});

describe('mirror address', () => {
  it.each([
    ['', true],
    ['   ', true],
    ['https://mirrors.example.org/pypi/simple', true],
    ['http://10.0.0.5:8080/simple/', true],
    ['ftp://mirrors.example.org', false],
    ['mirrors.example.org/simple', false],
    ['https://mirrors.example.org/a b', false],
  ])('%j is valid: %s', (text, valid) => {
    expect(isValidMirrorUrl(text)).toBe(valid);
  });
});

describe('proxy route', () => {
  it.each([
    [{ mode: 'none', effective: 'http://127.0.0.1:7890' }, 'direct'],
    [{ mode: 'system', effective: 'SOCKS5://127.0.0.1:1080' }, 'socks'],
    [{ mode: 'custom', effective: 'http://127.0.0.1:7890' }, 'routed'],
    [{ mode: 'system', effective: null }, 'noSystemProxy'],
    [{ mode: 'system', effective: '' }, 'noSystemProxy'],
  ])('%j routes %s', (raw, route) => {
    expect(proxyRoute(proxySetting({ url: '', restartNeeded: false, ...raw })!)).toBe(route);
  });

  it('reads an unknown mode as following the system', () => {
    expect(proxySetting({ mode: 'pac' })).toEqual({
      mode: 'system',
      url: '',
      effective: null,
      restartNeeded: false,
    });
    expect(proxySetting(null)).toBeNull();
  });
});
