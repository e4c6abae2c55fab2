import { expect, it } from 'vitest';
import { webImageHost, webImageUrl } from './webImage';

it('names the host of web image addresses in every spelling and nothing for local ones', () => {
  const cases: [string, string | null][] = [
    ['https://host.example/pixel.png?data=secret', 'host.example'],
    ['HTTP://Host.Example:8080/a.png', 'host.example:8080'],
    ['  https://host.example/a.png', 'host.example'],
    ['//host.example/a.png', 'host.example'],
    ['\\\\host.example/a.png', 'host.example'],
    ['https:host.example/a.png', 'host.example'],
    ['https:/host.example/a.png', 'host.example'],
    ['HTTPS:host.example/a.png', 'host.example'],
    ['https:\\\\host.example\\a.png', 'host.example'],
    ['https:\\host.example/a.png', 'host.example'],
    ['ht\ttps://host.example/a.png', 'host.example'],
    ['https://ho\nst.example/a.png', 'host.example'],
    ['\u0000 https://host.example/a.png', 'host.example'],
    ['/\\host.example/a.png', 'host.example'],
    ['\\/host.example/a.png', 'host.example'],
    ['wss://host.example/a.png', 'host.example'],
    ['ftp:host.example/a.png', 'host.example'],
    ['figures/plot.png', null],
    ['/figures/plot.png', null],
    ['data:image/png;base64,AAAA', null],
    ['blob:tamsu://localhost/1234', null],
    ['file:///home/user/plot.png', null],
    ['#figure-1', null],
    ['https-notes/plot.png', null],
  ];
  for (const [address, host] of cases)
    expect(webImageHost(address), JSON.stringify(address)).toBe(host);
});

it('gives the address a browser would fetch, or none when it would fetch nothing', () => {
  const cases: [string, string | null][] = [
    ['https:/Host.Example/a.png?x=1', 'https://host.example/a.png?x=1'],
    ['//host.example/a b.png', 'https://host.example/a%20b.png'],
    [' HTTP:\\\\host.example\\a.png', 'http://host.example/a.png'],
    ['https://ho%5Cst/a.png', null],
    ['figures/plot.png', null],
    ['data:image/png;base64,AAAA', null],
  ];
  for (const [address, url] of cases)
    expect(webImageUrl(address), JSON.stringify(address)).toBe(url);
});
