import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, expect, it } from 'vitest';
import { stubFindLayout } from '../../testing/findLayout';
import { setupI18n } from '../../testing/i18n';
import { ConversationFindBar } from './ConversationFindBar';

beforeAll(() => {
  setupI18n('en');
  stubFindLayout();
});
afterEach(cleanup);

const nextFrame = () => act(() => new Promise((resolve) => requestAnimationFrame(resolve)));

it('finds the words again when the text is drawn anew under the same generation', async () => {
  const scope = document.createElement('div');
  scope.innerHTML = '<p>The file is written.</p>';
  scope.getBoundingClientRect = () => new DOMRect(0, 0, 400, 300);
  document.body.appendChild(scope);
  render(<ConversationFindBar scope={scope} generation={1} onClose={() => {}} />);
  fireEvent.change(screen.getByRole('textbox', { name: 'Find in conversation' }), {
    target: { value: 'written' },
  });
  expect(screen.getByText('1/1')).toBeDefined();

  // Plain lines giving way to their rendered form: new nodes, one more hit.
  scope.querySelector('p')!.outerHTML =
    '<div><p>The file is <em>written</em>, written twice.</p></div>';
  await nextFrame();
  await nextFrame();
  expect(screen.getByText('1/2')).toBeDefined();
  expect(scope.querySelectorAll('.vyd-find-hit-current')).toHaveLength(1);
  expect(scope.querySelectorAll('.vyd-find-hit')).toHaveLength(2);
  scope.remove();
});
