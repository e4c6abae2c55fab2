import { afterEach, describe, expect, it, vi } from 'vitest';

const where = vi.hoisted(() => ({ desktop: false }));
vi.mock('./runMode', () => ({ runMode: where }));

const { isMac } = await import('./keyboard');

describe('the keyboard', () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ['the desktop window reporting a Mac', true, 'MacIntel', false],
    ['the desktop window on Linux', true, 'Linux x86_64', false],
    ['the web client on a Mac', false, 'MacIntel', true],
    ['the web client on an iPad', false, 'iPad', true],
    ['the web client on Linux', false, 'Linux x86_64', false],
  ])('is a Mac keyboard in %s', (_, desktop, platform, mac) => {
    where.desktop = desktop;
    vi.stubGlobal('navigator', { platform, userAgent: '' });
    expect(isMac()).toBe(mac);
  });
});
