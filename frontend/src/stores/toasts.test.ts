import { afterEach, expect, it, vi } from 'vitest';
import { showErrorToast, TOAST_MS, useToastStore } from './toasts';

afterEach(() => {
  vi.useRealTimers();
});

it('shows each notice for its time, then drops it alone', () => {
  vi.useFakeTimers();
  showErrorToast('first');
  vi.advanceTimersByTime(1000);
  showErrorToast('second');
  expect(useToastStore.getState().toasts.map((toast) => [toast.kind, toast.text])).toEqual([
    ['error', 'first'],
    ['error', 'second'],
  ]);
  vi.advanceTimersByTime(TOAST_MS - 1000);
  expect(useToastStore.getState().toasts.map((toast) => toast.text)).toEqual(['second']);
  vi.advanceTimersByTime(1000);
  expect(useToastStore.getState().toasts).toEqual([]);
});
