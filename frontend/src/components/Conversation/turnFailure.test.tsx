import { fireEvent, render, screen, within } from '@testing-library/react';
import { beforeAll, expect, it, vi } from 'vitest';
import { setupI18n } from '../../testing/i18n';
import { TooltipProvider } from '../../ui/Tooltip/Tooltip';
import { ConversationThread } from './ConversationThread';
import type { ViewBlock } from './threadModel';

// Stands for any renderer that throws on what one answer holds.
const failing = vi.hoisted(() => ({ on: true }));
vi.mock('../../viewers/MarkdownView/LazyMarkdownView', async (actual) => {
  const module = await actual<typeof import('../../viewers/MarkdownView/LazyMarkdownView')>();
  return {
    ...module,
    MarkdownView: ({ text }: { text: string }) => {
      if (failing.on && text.includes('poison'))
        throw new Error('Maximum call stack size exceeded');
      return <div data-testid="answer">{text}</div>;
    },
  };
});

beforeAll(() => setupI18n('en'));

const thread: ViewBlock[] = [
  { kind: 'user', text: 'first question' },
  { kind: 'agent', markdown: 'first answer', created: 1, completed: 2 },
  { kind: 'user', text: 'second question' },
  { kind: 'agent', markdown: '> > > poison answer', created: 3, completed: 4 },
  { kind: 'user', text: 'third question' },
  { kind: 'agent', markdown: 'third answer', created: 5, completed: 6 },
];

it('a turn that throws shows its words as written and a retry, and the other turns draw', () => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  const view = render(
    <TooltipProvider>
      <ConversationThread blocks={thread} />
    </TooltipProvider>,
  );
  const turns = [...view.container.querySelectorAll<HTMLElement>('[data-turn]')];
  expect(turns).toHaveLength(3);
  const failed = turns.map((turn) => within(turn).queryByRole('alert') !== null);
  expect(failed).toEqual([false, true, false]);
  expect(screen.getAllByTestId('answer').map((answer) => answer.textContent)).toEqual([
    'first answer',
    'third answer',
  ]);
  const box = within(turns[1]!).getByRole('alert');
  expect(box.textContent).toContain('This turn could not be drawn.');
  expect(box.textContent).toContain('Reason: Maximum call stack size exceeded');
  expect(within(box).getByLabelText('As written').textContent).toBe(
    'second question\n\n> > > poison answer',
  );

  failing.on = false;
  fireEvent.click(within(box).getByRole('button', { name: 'Retry' }));
  expect(view.container.querySelector('[role="alert"]')).toBeNull();
  expect(within(turns[1]!).getByTestId('answer').textContent).toBe('> > > poison answer');
});
