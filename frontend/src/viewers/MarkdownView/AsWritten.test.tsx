import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, expect, it } from 'vitest';
import { setupI18n } from '../../testing/i18n';
import { MarkdownDocument } from '../FilePreview/MarkdownDocument';
import { MarkdownView } from './MarkdownView';
import { prepareMarkdown } from './preparedMarkdown';
import { componentsFor } from './MarkdownView';

beforeAll(() => setupI18n('en'));
afterEach(cleanup);

const noImage = () => Promise.resolve(null);

// Each of these took the whole page down with the parser's or the renderer's recursion.
const deepTexts: [string, string][] = [
  ['nested list items', '- '.repeat(10_000) + 'x'],
  ['nested quotes', '>'.repeat(10_000) + ' x'],
  ['emphasis runs', '*'.repeat(5_000) + 'x' + '*'.repeat(5_000)],
];

it.each(deepTexts)('an answer of %s shows as written, saying why', (_, text) => {
  const started = performance.now();
  expect(prepareMarkdown([text], componentsFor(true, noImage), 0)).toBe(true);
  render(<MarkdownView text={text} resolveImage={noImage} />);
  expect(screen.getByRole('note').textContent).toMatch(/more than 64 levels deep/);
  expect(document.querySelector('.as-written__text')?.textContent).toBe(text);
  expect(performance.now() - started).toBeLessThan(5_000);
});

it.each(deepTexts)('a Markdown file of %s shows as written, saying why', (_, text) => {
  render(<MarkdownDocument text={text} documentPath="deep.md" urlFor={noImage} />);
  expect(screen.getByRole('note').textContent).toMatch(/as written/);
  expect(document.querySelector('.as-written__text')?.textContent).toBe(text);
});

it('renders a shallow text as Markdown', () => {
  render(<MarkdownView text={'> - a **b**'} resolveImage={noImage} />);
  expect(screen.queryByRole('note')).toBeNull();
  expect(document.querySelector('blockquote li strong')?.textContent).toBe('b');
});
