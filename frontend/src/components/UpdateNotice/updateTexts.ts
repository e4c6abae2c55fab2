import type { UpdateState } from '../../stores/updates';

type Translate = (key: string, options?: Record<string, unknown>) => string;

const isBusy = (status: UpdateState['status']) =>
  status === 'downloading' || status === 'installing';

/** Whether the notice is shown: an offer that is not dismissed, or a download under way. */
export function noticeShown(state: UpdateState): boolean {
  const { available, status, dismissedVersion } = state;
  if (!available || status === 'upToDate' || status === 'error' || status === 'idle') return false;
  return isBusy(status) || available.version !== dismissedVersion;
}

/** The progress line of a download or installation, or null while neither runs. */
export function busyLine(state: UpdateState, t: Translate): string | null {
  if (state.status === 'installing') return t('updates.installing');
  if (state.status !== 'downloading') return null;
  return state.progress === null
    ? t('updates.downloading')
    : t('updates.downloadingPct', { pct: Math.round(state.progress * 100) });
}

/** The line under the notice's title. */
export function noticeLine(state: UpdateState, t: Translate): string {
  return (
    busyLine(state, t) ??
    (state.installError
      ? t('updates.failed')
      : t('updates.ready', { version: state.available?.version ?? '' }))
  );
}

/** The settings section's title line. */
export function settingsTitle(state: UpdateState, t: Translate): string {
  const busy = busyLine(state, t);
  if (busy) return busy;
  if (state.available) return t('updates.versionAvailable', { version: state.available.version });
  switch (state.status) {
    case 'checking':
      return t('updates.checking');
    case 'error':
      return t('updates.checkFailed');
    case 'upToDate':
      return t('updates.upToDate');
    case 'notConfigured':
      return t('updates.notConfigured');
    default:
      return t('updates.notChecked');
  }
}

export { isBusy };
