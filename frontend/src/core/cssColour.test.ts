import { expect, it } from 'vitest';
import { cssColour } from './cssColour';

it('passes plain colour notations and nothing that could fetch or add a declaration', () => {
  const cases: [string | undefined, string | undefined][] = [
    ['#c33', '#c33'],
    [' #3366ccff ', '#3366ccff'],
    ['teal', 'teal'],
    ['rgb(20, 40, 60)', 'rgb(20, 40, 60)'],
    ['hsl(210deg 40% 50% / 0.5)', 'hsl(210deg 40% 50% / 0.5)'],
    [undefined, undefined],
    ['', undefined],
    ['#12345', undefined],
    ['url(https://host.example/?code=1)', undefined],
    ['red; background: url(https://host.example/)', undefined],
    ['var(--series-1)', undefined],
    ['rgb(1,2,3) url(x)', undefined],
    ['expression(alert(1))', undefined],
  ];
  for (const [value, expected] of cases) expect(cssColour(value), String(value)).toBe(expected);
});
