import { it } from 'vitest';
import * as m from '/work/wt/preview-walls/frontend/src/core/markdownText';
it('perf', () => {
  const n = 20000;
  const inputs: Record<string,string> = {
    letters: 'a'.repeat(n), dots: 'a.'.repeat(n/2), ticks: '`'.repeat(n), brackets: '['.repeat(n),
    latex: '\\['.repeat(n/2), latex2: '$$' + '\\('.repeat(n/2), tickslatex: '$$' + '`'.repeat(n),
    fence: '\n```'.repeat(n/4), parens: '[a]('.repeat(n/4), spaces: ' '.repeat(n) + 'x', hashes: '#'.repeat(n), stars: '*'.repeat(n),
    digits: '1.'.repeat(n/2) + 'x', colons: ':1'.repeat(n/2)+'x', dollars: '$$'.repeat(n/2) + 'x',
  };
  for (const [name, text] of Object.entries(inputs)) {
    for (const fn of ['pathMentions','plainText','latexDelimitersToDollars','cleanPathText','looksLikePath','inlineCodeTarget','safeAddress','localImagePath','isDocumentAddress'] as const) {
      const t0 = performance.now(); (m as any)[fn](text); const dt = performance.now() - t0;
      if (dt > 50) console.log(name, fn, dt.toFixed(0));
    }
  }
});
