import { useBackgroundReviewStore } from '../../stores/backgroundReviews';
import { useSessionStore } from '../../stores/session';
import { ConversationThread } from '../Conversation/ConversationThread';
import type { ThreadHandlers } from '../Conversation/threadHandlers';
import type { ViewBlock } from '../Conversation/threadModel';
import { HomeGreeting, StarterGrid } from '../Home/Home';
import { ReviewChip } from './ReviewChip';
import { StatusRow } from './StatusRow';

interface PaneThreadColumnProps {
  conversationKey: string;
  shown: string | null;
  blocks: readonly ViewBlock[];
  folder: string | null;
  handlers: ThreadHandlers;
  emptyDraft: boolean;
  loading: boolean;
  busy: boolean;
  waiting: boolean;
  starting: boolean;
  onPick: (prompt: string) => void;
}

/** The conversation itself: a draft's greeting, the loading skeleton, the thread and its status. */
export function PaneThreadColumn({
  conversationKey: key,
  shown,
  blocks,
  folder,
  handlers,
  emptyDraft,
  loading,
  busy,
  waiting,
  starting,
  onPick,
}: PaneThreadColumnProps) {
  const retry = useSessionStore((state) => (shown ? state.retryNotices[shown] : undefined));
  const steps = useSessionStore((state) => (shown ? (state.stepCounts[shown] ?? 0) : 0));
  const review = useBackgroundReviewStore((state) => (shown ? state.reviews[shown] : undefined));
  const anyReview = useBackgroundReviewStore((state) => Object.keys(state.reviews).length > 0);
  const contextLimit = useSessionStore((state) => {
    const model = state.sessionModels[key] ?? state.defaultModel ?? '';
    const [providerId, ...rest] = model.split('/');
    return (
      state.providers
        .find((provider) => provider.id === providerId)
        ?.models.find((entry) => entry.id === rest.join('/'))?.contextLimit ?? 0
    );
  });
  return (
    <>
      {emptyDraft && (
        <div className="conversation-pane__greeting">
          <HomeGreeting />
          <StarterGrid onPick={onPick} />
        </div>
      )}
      {loading && (
        <div className="conversation-pane__skeleton" aria-busy>
          <span />
          <span />
          <span />
        </div>
      )}
      <ConversationThread
        blocks={blocks}
        handlers={handlers}
        workspaceDirectory={folder}
        contextLimit={contextLimit}
        reviewBusy={anyReview}
      />
      {review && shown && (
        <ReviewChip
          phase={review}
          onCancel={() => useBackgroundReviewStore.getState().cancelAutoReview(shown)}
        />
      )}
      {busy && (
        <StatusRow
          blocks={blocks}
          waiting={waiting}
          starting={starting}
          retry={retry}
          steps={steps}
        />
      )}
    </>
  );
}
