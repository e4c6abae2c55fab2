import { ThumbsDown, ThumbsUp } from 'lucide-react';
import { memo } from 'react';
import { useTranslation } from 'react-i18next';
import { runMode } from '../../bridge/runMode';
import { IconButton } from '../../ui/IconButton/IconButton';
import { MarkdownView } from '../../viewers/MarkdownView/LazyMarkdownView';
import { TurnMetaLine } from '../TurnMeta/TurnMetaLine';
import { CopyButton } from './CopyButton';
import { FileChips } from './FileChips';
import type { ThreadHandlers } from './threadHandlers';
import type { ViewAgent } from './threadModel';
import { useFeedback } from './useFeedback';
import { useThrottled } from './useThrottled';

const STREAM_RENDER_MS = 90;

export const AgentMessage = memo(function AgentMessage({
  block,
  handlers,
  contextLimit,
}: {
  block: ViewAgent;
  handlers?: ThreadHandlers;
  contextLimit: number;
}) {
  const { t } = useTranslation('session');
  const streaming = block.completed === undefined;
  const throttled = useThrottled(block.markdown, STREAM_RENDER_MS);
  const text = streaming ? throttled : block.markdown;
  const [feedback, choose] = useFeedback(block.messageID);
  return (
    <div className="agent-message" data-agent-message>
      <MarkdownView text={text} variant="chat" links />
      <FileChips text={block.markdown} onOpen={handlers?.onArtifactOpen} />
      <div className="message-actions">
        <TurnMetaLine
          created={block.created}
          completed={block.completed}
          usage={block.usage}
          contextLimit={contextLimit}
        />
        <CopyButton text={block.markdown} label={t('message.copy')} />
        {runMode.desktopApp && block.messageID && (
          <>
            <IconButton
              size="sm"
              label={t('message.helpful')}
              icon={<ThumbsUp />}
              pressed={feedback === 'up'}
              onClick={() => choose('up')}
            />
            <IconButton
              size="sm"
              label={t('message.notHelpful')}
              icon={<ThumbsDown />}
              pressed={feedback === 'down'}
              onClick={() => choose('down')}
            />
          </>
        )}
      </div>
    </div>
  );
});
