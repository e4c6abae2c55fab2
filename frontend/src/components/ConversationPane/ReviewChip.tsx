// The chip under a conversation while a background review of it waits or runs.
import { Loader2, Square } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import type { ReviewPhase } from '../../stores/backgroundReviews';
import { Tooltip } from '../../ui/Tooltip/Tooltip';

export function ReviewChip({ phase, onCancel }: { phase: ReviewPhase; onCancel: () => void }) {
  const { t } = useTranslation('session');
  return (
    <div className="review-chip" role="status" data-phase={phase}>
      <Loader2 className="spin" aria-hidden="true" />
      <span>{phase === 'queued' ? t('live.review.queued') : t('live.review.running')}</span>
      <Tooltip label={t('live.review.cancelTitle')}>
        <button
          type="button"
          className="review-chip__stop"
          aria-label={t('live.review.cancelAria')}
          onClick={onCancel}
        >
          <Square />
        </button>
      </Tooltip>
    </div>
  );
}
