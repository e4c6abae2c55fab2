// Says once on screen when the workspace's changes are no longer seen as they happen, whether the
// back end found it before the page started or later.
import { useEffect } from 'react';
import { useTranslation } from 'react-i18next';
import { onWatchNotice, workspaceWatchNotice, type WatchNotice } from '../../bridge/commands';
import { showErrorToast } from '../../stores/toasts';

export function useWatchNotice() {
  const { t } = useTranslation('runs');
  useEffect(() => {
    const shown = new Set<string>();
    const show = (notice: WatchNotice | null) => {
      if (!notice || shown.has(notice.folder)) return;
      shown.add(notice.folder);
      showErrorToast(
        t('watchNotice', {
          folder: notice.folder,
          reason: notice.reason,
          seconds: notice.periodSeconds,
        }),
      );
    };
    const stop = onWatchNotice(show);
    void workspaceWatchNotice().then(show);
    return stop;
  }, [t]);
}
