import { cleanup, render } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { CellEditor } from './CellEditor';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const keys = { run() {}, commandMode() {}, focused() {} };

it.each([
  ['nested list items', '- '.repeat(10_000) + 'x'],
  ['nested quotes', '>'.repeat(10_000) + ' x'],
])('opens a Markdown cell of %s 10,000 levels deep as plain text', (_, code) => {
  // The editor reports a crashed parser on the console and goes on without it.
  const reported = vi.spyOn(console, 'error').mockImplementation(() => {});
  const view = render(
    <CellEditor
      code={code}
      language="markdown"
      label="Cell"
      keys={keys}
      onChange={() => {}}
      focusAtEnd={0}
    />,
  );
  expect(code.startsWith(view.container.querySelector('.cm-line')?.textContent ?? '-')).toBe(true);
  expect(reported).not.toHaveBeenCalled();
});
