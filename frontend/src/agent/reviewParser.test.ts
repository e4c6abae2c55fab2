import { describe, expect, it } from 'vitest';
import { splitReview } from './reviewParser';

const fence = (body: string) => '```review\n' + body + '\n```';

describe('review findings in an answer', () => {
  it('become a card, and the text keeps the rest', () => {
    const findings = JSON.stringify({
      findings: [
        { level: 'error', title: 'Wrong unit', evidence: 'Table 2', check: 'number', tag: 'T2' },
        { level: 'severe', title: 'Odd level', check: 'style' },
        { level: 'ok' },
      ],
      note: 'Two checks',
    });
    expect(splitReview(`Checked the draft.\n\n${fence(findings)}\n`)).toEqual({
      text: 'Checked the draft.',
      review: {
        kind: 'reviewer',
        findings: [
          { level: 'error', title: 'Wrong unit', evidence: 'Table 2', check: 'number', tag: 'T2' },
          { level: 'warn', title: 'Odd level' },
        ],
        note: 'Two checks',
      },
    });
  });

  it.each<[string, string]>([
    ['a fence that does not parse', fence('{ not json')],
    ['a fence without findings or note', fence('{"findings": [{"level": "ok"}]}')],
    ['an unclosed fence', '```review\n{"note": "x"}'],
    ['another language', '```json\n{"note": "x"}\n```'],
  ])('%s stays text', (_name, text) => {
    expect(splitReview(text)).toEqual({ text });
  });

  it('a text that is only a review leaves no text', () => {
    expect(splitReview(fence('{"note": "Nothing to add"}'))).toEqual({
      text: '',
      review: { kind: 'reviewer', findings: [], note: 'Nothing to add' },
    });
  });
});
