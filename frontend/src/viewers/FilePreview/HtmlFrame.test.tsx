import { fireEvent, render, screen } from '@testing-library/react';
import { beforeAll, expect, it } from 'vitest';
import { setupI18n } from '../../testing/i18n';
import { HtmlFrame } from './HtmlFrame';

beforeAll(() => setupI18n('en'));

const page =
  '<link rel="preconnect" href="http://127.0.0.1:9"><script>new RTCPeerConnection()</script>';

it.each([
  { shown: 'by its address', url: 'http://127.0.0.1:1/t/w/page.html', text: page },
  { shown: 'by its text', url: null, text: page },
])('a page shown $shown runs no script until the user asks', ({ url, text }) => {
  const view = render(<HtmlFrame url={url} text={text} />);
  const frame = () => view.container.querySelector('iframe')!;
  expect(frame().getAttribute('sandbox')).toBe('');
  expect(frame().getAttribute(url ? 'src' : 'srcdoc')).toContain(url ?? 'preconnect');

  fireEvent.click(screen.getByRole('button', { name: 'Run scripts' }));
  expect(frame().getAttribute('sandbox')).toBe('allow-scripts');
  expect(frame().getAttribute(url ? 'src' : 'srcdoc')).toContain(url ?? 'preconnect');
  expect(screen.queryByRole('button', { name: 'Run scripts' })).toBeNull();
});

it('another page starts without its scripts again', () => {
  const view = render(<HtmlFrame url="http://127.0.0.1:1/t/w/a.html" text="a" />);
  fireEvent.click(screen.getByRole('button', { name: 'Run scripts' }));
  view.rerender(<HtmlFrame url="http://127.0.0.1:1/t/w/b.html" text="b" />);
  expect(view.container.querySelector('iframe')!.getAttribute('sandbox')).toBe('');
});
