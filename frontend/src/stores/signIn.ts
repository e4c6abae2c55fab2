// Whether this computer is signed in to the maker's service; the shell shows the sign-in screen
// until it is.
import { create } from 'zustand';
import { tamsuSignOut, tamsuStatus } from '../bridge/commands';

export interface SignInState {
  status: 'unknown' | 'signedIn' | 'signedOut';
  labName: string | null;
  notice: string | null;
  refresh: () => Promise<void>;
  signedIn: () => Promise<void>;
  /** Fails, changing nothing, when the sign-in record could not be removed. */
  signOut: (notice?: string) => Promise<void>;
}

export const useSignInStore = create<SignInState>()((set) => {
  const refresh = async () => {
    try {
      const answer = (await tamsuStatus()) as { signedIn?: unknown; labName?: unknown } | null;
      const labName = typeof answer?.labName === 'string' ? answer.labName : null;
      set({ status: answer?.signedIn === true ? 'signedIn' : 'signedOut', labName });
    } catch {
      set({ status: 'signedOut', labName: null });
    }
  };
  return {
    status: 'unknown',
    labName: null,
    notice: null,
    refresh,
    signedIn: async () => {
      set({ notice: null });
      await refresh();
    },
    // A sign-out that failed leaves this computer signed in, and says so to the caller.
    signOut: async (notice) => {
      await tamsuSignOut();
      set({ status: 'signedOut', labName: null, notice: notice ?? null });
    },
  };
});
