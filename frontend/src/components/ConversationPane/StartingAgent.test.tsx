import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, expect, it, vi } from 'vitest';
import { setupI18n } from '../../testing/i18n';
import { START_HINT_MS, StartingAgent } from './StartingAgent';

beforeAll(() => setupI18n('en'));
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const stepStates = () =>
  [...document.querySelectorAll('.starting-agent__step')].map((step) => [
    step.textContent,
    step.getAttribute('data-state'),
  ]);

it('marks the steps done, current and next, and adds what to try only once the start is long', () => {
  vi.useFakeTimers();
  const { rerender } = render(<StartingAgent step="launching" />);
  expect(screen.getByRole('status').querySelector('h2')?.textContent).toBe('Starting the agent…');
  expect(stepStates()).toEqual([
    ['Starting the agent server', 'current'],
    ['Waiting for it to answer', 'next'],
  ]);
  rerender(<StartingAgent step="connecting" />);
  expect(stepStates()).toEqual([
    ['Starting the agent server', 'done'],
    ['Waiting for it to answer', 'current'],
  ]);
  act(() => {
    vi.advanceTimersByTime(START_HINT_MS - 1);
  });
  expect(document.querySelector('[data-start-hint]')).toBeNull();
  act(() => {
    vi.advanceTimersByTime(1);
  });
  expect(screen.getByText('This is taking longer than usual.')).toBeTruthy();
});
