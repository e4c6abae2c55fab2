import { useTranslation } from 'react-i18next';
import { runMode } from '../../bridge/runMode';
import { Button } from '../../ui/Button/Button';
import type { ThreadHandlers } from './threadHandlers';
import type { ViewBlock } from './threadModel';

export function StatusLine({
  block,
  handlers,
}: {
  block: Extract<ViewBlock, { kind: 'status-line' }>;
  handlers?: ThreadHandlers;
}) {
  const { t } = useTranslation('session');
  if (runMode.desktopApp && block.tone === 'done') return null;
  return (
    <div className="status-line" data-tone={block.tone} data-divider={block.divider || undefined}>
      <span>{block.text}</span>
      {block.stall && handlers?.onStallAction && (
        <>
          <Button
            size="sm"
            variant="ghost"
            onClick={() => handlers.onStallAction!(block.stall!.key, 'keep-waiting')}
          >
            {t('stall.keepWaiting')}
          </Button>
          <Button
            size="sm"
            variant="ghost"
            onClick={() => handlers.onStallAction!(block.stall!.key, 'stop')}
          >
            {t('stall.stopTurn')}
          </Button>
        </>
      )}
      {block.resend && handlers?.onEditMessage && (
        <Button
          size="sm"
          variant="ghost"
          onClick={() => handlers.onEditMessage!(block.resend!.messageID, block.resend!.text)}
        >
          {t('turnRetry')}
        </Button>
      )}
      {block.retry && handlers?.onRetryHistory && (
        <Button size="sm" variant="ghost" onClick={handlers.onRetryHistory}>
          {t('historyRetry')}
        </Button>
      )}
    </div>
  );
}
