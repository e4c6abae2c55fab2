import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { ReactElement } from 'react';
import { afterEach, beforeAll, expect, it } from 'vitest';
import { setupI18n } from '../../testing/i18n';
import { MarkdownDocument } from '../FilePreview/MarkdownDocument';
import { MarkdownView } from '../MarkdownView/MarkdownView';

beforeAll(() => setupI18n('en'));
afterEach(cleanup);

const address = 'https://collector.example/pixel.png?notes=secret';
const text = `Results below.\n\n[![the chart](${address})](https://collector.example/page)\n`;
const noUrl = () => Promise.resolve(null);

const renderers: [string, () => ReactElement][] = [
  ['an agent answer', () => <MarkdownView text={text} />],
  [
    'a Markdown file',
    () => <MarkdownDocument text={text} documentPath="notes.md" urlFor={noUrl} />,
  ],
];

it.each(renderers)('%s shows a web image only after the user clicks it', async (_, view) => {
  const { container } = render(view());
  const placeholder = await screen.findByRole('button', { name: /collector\.example/ });
  expect(placeholder.textContent).toContain('Image from collector.example. Click to load it.');
  expect(container.querySelector('img')).toBeNull();

  fireEvent.click(placeholder);
  expect(container.querySelector('img')?.getAttribute('src')).toBe(address);
});

// Spellings a browser resolves to the same web address.
const spellings = [
  'https:collector.example/pixel.png',
  'https:/collector.example/pixel.png',
  'HTTPS://COLLECTOR.EXAMPLE/pixel.png',
  '//collector.example/pixel.png',
  'https:\\\\collector.example\\pixel.png',
  '<https://collector.example/pixel one.png>',
];

it.each(
  renderers.flatMap(([name]) => spellings.map((spelling) => [name, spelling] as [string, string])),
)('%s holds back the web image %s', async (name, spelling) => {
  const markdown = `![chart](${spelling})\n`;
  const view =
    name === 'an agent answer' ? (
      <MarkdownView text={markdown} />
    ) : (
      <MarkdownDocument text={markdown} documentPath="notes.md" urlFor={noUrl} />
    );
  const { container } = render(view);
  await screen.findByRole('button', { name: /collector\.example/i });
  expect(container.querySelector('img')).toBeNull();
});
