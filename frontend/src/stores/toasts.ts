// Short success and error notices at the bottom of the window; each stays 3.5 seconds.
import { create } from 'zustand';

export const TOAST_MS = 3500;

export interface Toast {
  id: number;
  tone: 'success' | 'error';
  message: string;
}

interface ToastState {
  toasts: Toast[];
  success: (message: string) => void;
  error: (message: string) => void;
  dismiss: (id: number) => void;
}

let nextId = 1;

export const useToastStore = create<ToastState>()((set, get) => {
  const show = (tone: Toast['tone'], message: string) => {
    const id = nextId++;
    set({ toasts: [...get().toasts, { id, tone, message }] });
    setTimeout(() => get().dismiss(id), TOAST_MS);
  };
  return {
    toasts: [],
    success: (message) => show('success', message),
    error: (message) => show('error', message),
    dismiss: (id) => set({ toasts: get().toasts.filter((toast) => toast.id !== id) }),
  };
});

export const showErrorToast = (message: string) => useToastStore.getState().error(message);
export const showSuccessToast = (message: string) => useToastStore.getState().success(message);
