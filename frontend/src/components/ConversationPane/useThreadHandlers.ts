import { useMemo, type Dispatch, type SetStateAction } from 'react';
import { useTranslation } from 'react-i18next';
import { useLayoutStore } from '../../stores/layout';
import { usePreferencesStore } from '../../stores/preferences';
import { backgroundReviewer, useSessionStore } from '../../stores/session';
import { showErrorToast } from '../../stores/toasts';
import { stallGuard } from '../../stores/turnWatchers';
import type { ThreadHandlers } from '../Conversation/threadHandlers';
import { pin } from './usePaneTurns';

export interface SubagentFocus {
  childSessionId: string;
  nonce: number;
}

/** What the thread's controls do for the conversation a pane shows. */
export function useThreadHandlers(
  shown: string | null,
  key: string,
  setSubagentFocus: Dispatch<SetStateAction<SubagentFocus | null>>,
): ThreadHandlers {
  const { t } = useTranslation('session');
  const store = useSessionStore.getState;
  return useMemo(
    () => ({
      onRetryHistory: () => {
        if (shown) void store().loadHistory(shown);
      },
      onEditMessage: (messageID, text) => {
        if (shown) void store().editMessage(messageID, text, shown);
      },
      onRevertMessage: (messageID, text) => {
        if (!shown) return;
        void store()
          .revertMessage(messageID, shown)
          .then((reverted) => reverted && usePreferencesStore.getState().setComposerDraft(text));
      },
      onStallAction: (key, action) => {
        if (shown) stallGuard.stallAction(shown, key, action);
      },
      onRecheckReview: (open) => {
        if (shown && !backgroundReviewer().recheckReview(shown, open))
          showErrorToast(t('reviewer.recheckBusy'));
      },
      onArtifactOpen: (artifact) => {
        pin();
        if (shown && artifact.presentation?.mode === 'panel')
          useLayoutStore.getState().presentArtifact(shown, artifact, 'right');
        else store().toggleArtifact(artifact, key);
      },
      onOpenSubagent: (childSessionId) => {
        pin();
        store().setShowAgents(true, key);
        setSubagentFocus((last) => ({ childSessionId, nonce: (last?.nonce ?? 0) + 1 }));
      },
    }),
    [shown, key, store, t, setSubagentFocus],
  );
}
