// Runs and versions the back end refused to record on this page: each is said on its turn, and
// the Runs view lists them when it opens, since the runs list cannot show what it never got.
import { create } from 'zustand';
import type { UnrecordedWork } from '../agent/autoRecorder';
import { i18n } from '../i18n';

/** The most kept; older ones have long been said on their turns. */
export const KEPT_UNRECORDED = 50;

interface UnrecordedState {
  items: UnrecordedWork[];
  add: (work: UnrecordedWork) => void;
}

export const useUnrecordedWork = create<UnrecordedState>((set) => ({
  items: [],
  add: (work) => set((state) => ({ items: [...state.items, work].slice(-KEPT_UNRECORDED) })),
}));

/** The line that says what was not recorded and why, in the interface language. */
export function unrecordedText(work: UnrecordedWork): string {
  const subject = work.kind === 'run' ? work.subject.slice(0, 120) : work.subject;
  return work.kind === 'run'
    ? i18n.t('session:statusLine.unrecordedRun', { command: subject, reason: work.reason })
    : i18n.t('session:statusLine.unrecordedVersion', { path: subject, reason: work.reason });
}
