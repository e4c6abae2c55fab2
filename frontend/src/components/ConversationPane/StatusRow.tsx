import { Loader2 } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { RetryNotice } from '../../stores/sessionFields';
import { formatDuration } from '../Conversation/formatting';
import type { ViewBlock } from '../Conversation/threadModel';
import { useNow } from '../Conversation/useThrottled';
import { Tooltip } from '../../ui/Tooltip/Tooltip';
import { retryStatus } from './retryStatus';

/** What the running turn is doing: paused on a card, retrying, starting, or working. */
export function StatusRow({
  blocks,
  waiting,
  starting,
  retry,
  steps,
}: {
  blocks: readonly ViewBlock[];
  waiting: boolean;
  starting: boolean;
  retry: RetryNotice | undefined;
  steps: number;
}) {
  const { t } = useTranslation('session');
  // Shown while busy, so its first render is when the turn started.
  const [since] = useState(() => Date.now());
  const now = useNow(true);
  let label: string;
  let detail = '';
  if (waiting) label = t('live.status.paused');
  else if (retry) {
    const status = retryStatus(retry);
    return (
      <div className="conversation-pane__status" role="status" data-retry>
        <Loader2 className="spin" />
        <span>
          {status.limit
            ? t('live.status.limitReached')
            : t('live.status.retrying', { attempt: status.attempt })}
        </span>
        <Tooltip label={status.details}>
          <span className="conversation-pane__status-retry">{retry.message}</span>
        </Tooltip>
      </div>
    );
  } else if (starting) label = t('live.status.startingSession');
  else {
    label = `${t('live.status.working')} ${formatDuration(Math.max(0, now - since))}`;
    if (steps >= 2) label += ` · ${t('live.status.step', { count: steps })}`;
    const last = blocks.at(-1);
    const running = [...blocks]
      .reverse()
      .find((block) => block.kind === 'tool-call' && block.status === 'running');
    if (last?.kind === 'reasoning') detail = last.text.trim().split('\n').at(-1) ?? '';
    else if (running?.kind === 'tool-call') detail = running.title;
  }
  return (
    <div className="conversation-pane__status" role="status">
      <Loader2 className="spin" />
      <span>{label}</span>
      {detail && <span className="conversation-pane__status-detail">{detail}</span>}
    </div>
  );
}
