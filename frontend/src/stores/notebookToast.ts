import { useToastStore } from './toasts';

export const toast = (tone: 'success' | 'error', text: string) =>
  useToastStore.getState()[tone](text);
