import { renderToStaticMarkup } from 'react-dom/server';
import { beforeAll, expect, it } from 'vitest';
import { ANSWER } from '../../../e2e/pages/conversation/fixture';
import { latexDelimitersToDollars } from '../../core/markdownText';
import { loadExtras } from './markdownExtras';
import { componentsFor } from './MarkdownView';
import { prepareMarkdown, renderMarkdown } from './preparedMarkdown';

const noImage = () => Promise.resolve(null);

// Texts whose parts depend on each other across blocks, or whose blocks hold what the extras
// rewrite.
const texts: [string, string][] = [
  ['the answer of the conversation fixture', ANSWER],
  ['a loose list', '- one\n\n- two\n\n  still two\n\n- three\n\nafter'],
  ['an ordered list broken by code', '1. first\n\n   ```python\n   x = 1\n   ```\n\n2. second'],
  [
    'footnotes',
    'A claim[^a] and another[^b].\n\nMore text.\n\n[^a]: First note.\n\n[^b]: Second\n    note.',
  ],
  [
    'reference links and images',
    'See [the data][d] and ![plot][p].\n\n> [again][d]\n\n[d]: https://example.org/d "Data"\n[p]: results/fit.png',
  ],
  ['display math over lines', 'Before\n\n$$\na = b\n\n+ c\n$$\n\nafter $x$'],
  ['bracket delimiters', 'Inline \\(x^2\\) and\n\n\\[\n\\int_0^1 f\n\\]'],
  ['math in a table', '| a | b |\n|---|---|\n| $x$ | $$y$$ |\n| `c` | **d** |'],
  ['a fence with blank lines', '```js\nconst a = 1;\n\n\nconst b = 2;\n```\n\n~~~\nplain\n~~~'],
  ['raw HTML', '<div>\n\n*inside*\n\n</div>\n\n<b>bold</b> text <script>x()</script>'],
  ['a setext heading and indented code', 'Title\n=====\n\n    indented\n\n    code\n\ntext'],
  ['task lists and autolinks', '- [x] done https://example.org\n- [ ] open www.example.com'],
  ['nested quotes and lists', '> - a\n>\n>   > deep\n>\n> - b\n\n---\n\n* c'],
  ['bad mathematics', '$\\frac{1}{$ and $$\\unknowncommand$$'],
  ['text only', 'just words'],
  ['nothing', ''],
];

beforeAll(async () => {
  await loadExtras('$x$ ```');
});

it.each(texts)('%s renders ahead in pieces as it renders whole', (_, text) => {
  const source = latexDelimitersToDollars(text);
  const components = componentsFor(true, noImage);
  const whole = renderMarkdown(source, components);
  // A step at a time, as drawing ahead does, each with no time left after its first piece.
  let steps = 1;
  while (!prepareMarkdown([source], components, 0) && steps < 100) steps++;
  expect(steps).toBeLessThan(100);
  const pieces = renderMarkdown(source, components);
  expect(pieces.type).not.toBe(whole.type);
  expect(renderToStaticMarkup(pieces)).toBe(renderToStaticMarkup(whole));
});

it('gives the pieces their formulas and highlighted code', () => {
  const components = componentsFor(true, noImage);
  const source = latexDelimitersToDollars(ANSWER);
  while (!prepareMarkdown([source], components, 0));
  const html = renderToStaticMarkup(renderMarkdown(source, components));
  expect(html).toContain('class="katex-display"');
  expect(html).toContain('class="hljs-keyword"');
});

it.each([
  [
    'a marker line before a quote',
    'x\n<!-- veyra-desktop:imported -->\n> Imported',
    '<!--',
    'Imported',
  ],
  ['a comment alone', 'a\n\n<!-- note to self -->\n\nb', 'note to self', '<p>b</p>'],
  ['a comment inside a list', '- one\n\n  <!-- hidden -->\n- two', 'hidden', 'two'],
  ['other raw HTML', 'a <b>bold</b>\n\n<div>block</div>', '<b>', '&lt;div&gt;block'],
])('hides HTML comments, as a Markdown reader does: %s', async (_, source, hidden, shown) => {
  const { MarkdownDocument } = await import('../FilePreview/MarkdownDocument');
  const html = [
    renderToStaticMarkup(renderMarkdown(source, componentsFor(true, noImage))),
    renderToStaticMarkup(
      <MarkdownDocument
        text={source}
        documentPath="AGENTS.md"
        urlFor={() => Promise.resolve(null)}
      />,
    ),
  ];
  for (const page of html) {
    expect(page).not.toContain(hidden);
    expect(page).toContain(shown);
  }
});

it('draws a text too long to parse as it is written, with nothing left to prepare', () => {
  const components = componentsFor(true, noImage);
  const source = `# Not a heading\n\n${'**dataset.v2**/'.repeat(20_000)}<b>x</b>`;
  expect(prepareMarkdown([source], components, 0)).toBe(true);
  const html = renderToStaticMarkup(renderMarkdown(source, components));
  expect(html.startsWith('<p class="markdown__as-written"># Not a heading')).toBe(true);
  expect(html).toContain('**dataset.v2**/');
  expect(html).toContain('&lt;b&gt;x&lt;/b&gt;');
  expect(html).not.toContain('<strong>');
});

it('colours a short code block and leaves one past what a grammar may colour plain', () => {
  const components = componentsFor(true, noImage);
  const block = (lines: number) =>
    '```json\n' + '{"key": [1, true, null]}\n'.repeat(lines) + '```\n';
  const short = renderToStaticMarkup(renderMarkdown(block(3), components));
  expect(short).toContain('hljs-');
  const long = renderToStaticMarkup(renderMarkdown(block(4_000), components));
  expect(long.length).toBeGreaterThan(4_000 * 20);
  expect(long).not.toContain('hljs-');
});
