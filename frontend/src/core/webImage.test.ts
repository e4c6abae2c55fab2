import { expect, it } from 'vitest';
import { webImageHost } from './webImage';

it('names the host of web image addresses and nothing for local ones', () => {
  const cases: [string, string | null][] = [
    ['https://host.example/pixel.png?data=secret', 'host.example'],
    ['HTTP://Host.Example:8080/a.png', 'host.example:8080'],
    ['  https://host.example/a.png', 'host.example'],
    ['//host.example/a.png', 'host.example'],
    ['\\\\host.example/a.png', 'host.example'],
    ['figures/plot.png', null],
    ['/figures/plot.png', null],
    ['data:image/png;base64,AAAA', null],
    ['blob:tamsu://localhost/1234', null],
    ['file:///home/user/plot.png', null],
    ['#figure-1', null],
  ];
  for (const [address, host] of cases) expect(webImageHost(address), address).toBe(host);
});
