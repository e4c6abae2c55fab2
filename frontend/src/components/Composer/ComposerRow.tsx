import { ArrowUp, Loader2, Minimize2, Paperclip, Square, TerminalSquare, X } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { runMode } from '../../bridge/runMode';
import { IconButton } from '../../ui/IconButton/IconButton';
import { Tooltip } from '../../ui/Tooltip/Tooltip';
import type { ComposerProps } from './composerProps';
import { AgentModeMenu, ApprovalModeMenu } from './ComposerModeMenus';
import type { useComposerModels } from './useComposerModels';
import { ModelPicker } from './ModelPicker';
import { WorkspaceChip } from './WorkspaceChip';

interface ComposerRowProps {
  props: ComposerProps;
  chip: string | null;
  shell: boolean;
  canAttach: boolean;
  canSend: boolean;
  working: boolean;
  disabled: boolean;
  offered: ReturnType<typeof useComposerModels>;
  removeChip: () => void;
  attach: () => Promise<void>;
  send: () => Promise<void>;
  askCompact: () => void;
}

/** The row under the input: the command chip or shell badge, the menus, and stop or send. */
export function ComposerRow({
  props,
  chip,
  shell,
  canAttach,
  canSend,
  working,
  disabled,
  offered: { models, model },
  removeChip,
  attach,
  send,
  askCompact,
}: ComposerRowProps) {
  const { t } = useTranslation('session');
  const { draftKey } = props;
  return (
    <div className="composer__row">
      {chip !== null && (
        <Tooltip label={t('composer.command.chipTitle')}>
          <span className="composer__command-chip">
            /{chip}
            <button
              type="button"
              aria-label={t('composer.command.removeAria')}
              onClick={removeChip}
            >
              <X />
            </button>
          </span>
        </Tooltip>
      )}
      {chip === null && shell && (
        <Tooltip label={t('composer.shellMode.title')}>
          <span className="composer__shell-badge">
            <TerminalSquare />
            {t('composer.shellMode.badge')}
          </span>
        </Tooltip>
      )}
      {chip === null && !shell && canAttach && (
        <Tooltip label={t('composer.attach.title')}>
          <button
            type="button"
            className="composer__tool"
            data-tour="composer-attach"
            aria-label={t('composer.attach.addAria')}
            onClick={() => void attach()}
          >
            <Paperclip />
          </button>
        </Tooltip>
      )}
      {props.showWorkspaceChip && runMode.desktopApp && <WorkspaceChip draftKey={draftKey} />}
      {props.agentMode && props.onAgentModeChange && (
        <AgentModeMenu agentMode={props.agentMode} onAgentModeChange={props.onAgentModeChange} />
      )}
      {props.approvalMode && props.onApprovalModeChange && !runMode.browserMode && (
        <ApprovalModeMenu
          approvalMode={props.approvalMode}
          onApprovalModeChange={props.onApprovalModeChange}
        />
      )}
      <span className="composer__spacer" />
      {props.onCompactContext && (
        <IconButton
          className="composer__compact"
          label={t('composer.compact.title')}
          icon={props.compacting ? <Loader2 className="spin" /> : <Minimize2 />}
          disabled={props.compacting || working || disabled}
          onClick={askCompact}
        />
      )}
      {props.showModelPicker && models.length >= 2 && (
        <ModelPicker offered={models} current={model} conversationKey={props.modelSessionId} />
      )}
      {working && props.onStop ? (
        <IconButton
          className="composer__stop"
          label={t('composer.stop.title')}
          aria-label={t('composer.stop.aria')}
          icon={<Square />}
          onClick={props.onStop}
        />
      ) : (
        <button
          type="button"
          className="composer__send"
          aria-label={t('composer.send.aria')}
          disabled={!canSend}
          onClick={() => void send()}
        >
          <ArrowUp />
        </button>
      )}
    </div>
  );
}
