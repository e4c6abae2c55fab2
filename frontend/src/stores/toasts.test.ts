import { afterEach, expect, it, vi } from 'vitest';
import { showErrorToast, showSuccessToast, TOAST_MS, useToastStore } from './toasts';

afterEach(() => {
  vi.useRealTimers();
});

it('shows each notice for its time, then drops it alone', () => {
  vi.useFakeTimers();
  showErrorToast('first');
  vi.advanceTimersByTime(1000);
  showSuccessToast('second');
  expect(useToastStore.getState().toasts.map((toast) => [toast.tone, toast.message])).toEqual([
    ['error', 'first'],
    ['success', 'second'],
  ]);
  vi.advanceTimersByTime(TOAST_MS - 1000);
  expect(useToastStore.getState().toasts.map((toast) => toast.message)).toEqual(['second']);
  vi.advanceTimersByTime(1000);
  expect(useToastStore.getState().toasts).toEqual([]);
});

it('a dismissed notice goes at once and its timer removes nothing else', () => {
  vi.useFakeTimers();
  showErrorToast('gone');
  const [toast] = useToastStore.getState().toasts;
  useToastStore.getState().dismiss(toast!.id);
  showErrorToast('stays');
  vi.advanceTimersByTime(TOAST_MS - 1);
  expect(useToastStore.getState().toasts.map((entry) => entry.message)).toEqual(['stays']);
});
