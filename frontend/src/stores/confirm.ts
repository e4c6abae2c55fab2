// The one confirmation dialog that destructive actions go through.
import { create } from 'zustand';

/** A list under a heading, shown below the body in a part of the dialog that scrolls. */
export interface ConfirmDetail {
  heading: string;
  items: string[];
}

export interface ConfirmRequest {
  title: string;
  body: string;
  details?: ConfirmDetail[];
  confirmLabel: string;
  tone?: 'danger' | 'accent';
  /** "pane" covers only the pane that registered itself as the host. */
  scope?: 'window' | 'pane';
  onConfirm: () => void;
  onCancel?: () => void;
}

interface ConfirmState {
  request: ConfirmRequest | null;
  paneHost: HTMLElement | null;
  ask: (request: ConfirmRequest) => void;
  settle: (confirmed: boolean) => void;
  setPaneHost: (host: HTMLElement | null) => void;
}

export const useConfirmStore = create<ConfirmState>()((set, get) => ({
  request: null,
  paneHost: null,
  ask: (request) => {
    get().request?.onCancel?.();
    set({ request });
  },
  settle: (confirmed) => {
    const request = get().request;
    if (!request) return;
    set({ request: null });
    if (confirmed) request.onConfirm();
    else request.onCancel?.();
  },
  setPaneHost: (paneHost) => set({ paneHost }),
}));

/** Asks and answers whether the user confirmed. */
export function confirmAction(
  request: Omit<ConfirmRequest, 'onConfirm' | 'onCancel'>,
): Promise<boolean> {
  return new Promise((resolve) => {
    useConfirmStore.getState().ask({
      ...request,
      onConfirm: () => resolve(true),
      onCancel: () => resolve(false),
    });
  });
}
