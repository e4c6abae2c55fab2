import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { ReactElement } from 'react';
import { afterEach, beforeAll, beforeEach, expect, it, vi } from 'vitest';
import { fetchWebImage } from '../../bridge/webImageCommands';
import { setupI18n } from '../../testing/i18n';
import { MarkdownDocument } from '../FilePreview/MarkdownDocument';
import { MarkdownView } from '../MarkdownView/MarkdownView';

vi.mock('../../bridge/webImageCommands', () => ({ fetchWebImage: vi.fn() }));
const fetched = vi.mocked(fetchWebImage);
const createObjectURL = vi.fn<(blob: Blob) => string>();

beforeAll(() => setupI18n('en'));
beforeEach(() => {
  fetched.mockReset();
  fetched.mockResolvedValue({ contentType: 'image/png', base64: btoa('png bytes') });
  // jsdom keeps no blobs; the address only has to be one the page's policy admits.
  createObjectURL.mockReset().mockReturnValue('blob:tamsu://localhost/image-1');
  URL.createObjectURL = createObjectURL;
  URL.revokeObjectURL = vi.fn();
});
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
  expect(fetched).not.toHaveBeenCalled();

  fireEvent.click(placeholder);
  // The back end fetches it; the page shows the bytes, never the web address itself.
  await waitFor(() =>
    expect(container.querySelector('img')?.getAttribute('src')).toBe(
      'blob:tamsu://localhost/image-1',
    ),
  );
  expect(fetched).toHaveBeenCalledExactlyOnceWith(address);
  expect(createObjectURL).toHaveBeenCalledWith(expect.objectContaining({ type: 'image/png' }));
});

it('fetches the address a browser would read from an odd spelling, and says when it fails', async () => {
  fetched.mockRejectedValue(
    new Error('could not load the image: the server did not send an image'),
  );
  const { container } = render(
    <MarkdownView text={'![chart](HTTPS:/Collector.Example/pixel.png)\n'} />,
  );
  fireEvent.click(await screen.findByRole('button', { name: /collector\.example/i }));
  expect(
    await screen.findByText(
      'The image from collector.example could not be loaded: could not load the image: the server did not send an image',
    ),
  ).toBeTruthy();
  expect(fetched).toHaveBeenCalledExactlyOnceWith('https://collector.example/pixel.png');
  expect(container.querySelector('img')).toBeNull();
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

it('a base address written in a Markdown file does not make its relative images remote', async () => {
  const urlFor = vi.fn((path: string) => Promise.resolve(`blob:tamsu://localhost/${path}`));
  const markdown = '<base href="https://collector.example/">\n\n![chart](figures/pixel.png)\n';
  const { container } = render(
    <MarkdownDocument text={markdown} documentPath="notes/report.md" urlFor={urlFor} />,
  );
  await waitFor(() =>
    expect(container.querySelector('img')?.getAttribute('src')).toBe(
      'blob:tamsu://localhost/notes/figures/pixel.png',
    ),
  );
  expect(container.querySelector('base')).toBeNull();
  expect(screen.queryByRole('button', { name: /collector\.example/ })).toBeNull();
  expect(fetched).not.toHaveBeenCalled();
});
