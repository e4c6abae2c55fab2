import { useTranslation } from 'react-i18next';
import { useSessionStore } from '../../stores/session';
import { Composer } from '../Composer/Composer';
import { InteractionCard, type Interaction } from '../Conversation/InteractionCard';
import { useComposerChoices } from './useComposerChoices';
import { isObject } from '../../core/jsonShape';

interface PaneComposerProps {
  conversationKey: string;
  draftKey: string;
  shown: string | null;
  folder: string | null;
  focused: boolean;
  connected: boolean;
  connecting: boolean;
  busy: boolean;
  running: boolean;
  readOnly: boolean;
  chat: boolean;
  interaction: { card: Interaction; origin: string | null } | null;
  send: (text: string, files?: string[]) => Promise<void>;
  runShell: (command: string) => void;
  runCommand: (name: string, args: string) => void;
  interrupt: () => void;
}

/** The foot of a pane: the waiting question or permission, and the composer. */
export function PaneComposer({
  conversationKey: key,
  draftKey,
  shown,
  folder,
  focused,
  connected,
  connecting,
  busy,
  running,
  readOnly,
  chat,
  interaction,
  send,
  runShell,
  runCommand,
  interrupt,
}: PaneComposerProps) {
  const { t } = useTranslation('session');
  const store = useSessionStore.getState;
  const approvalMode = useSessionStore((state) => state.approvalMode);
  const compacting = useSessionStore((state) =>
    shown ? state.compactingSessions[shown] === true : false,
  );
  const planAgent = useSessionStore((state) =>
    state.agents.some((agent) => isObject(agent) && agent.name === 'plan'),
  );
  const agentMode = useSessionStore((state) => state.sessionAgents[key] ?? 'build');
  const { commands, conversations, loadQuote } = useComposerChoices(shown);

  const placeholder = readOnly
    ? t('live.placeholder.readOnly')
    : busy
      ? t('live.placeholder.waiting')
      : connecting
        ? t('live.placeholder.starting')
        : connected
          ? chat
            ? t('composer.placeholder.chat')
            : agentMode === 'plan' && planAgent
              ? t('composer.placeholder.plan')
              : t('composer.placeholder.default')
          : t('live.placeholder.disconnected');

  return (
    <div className="conversation-pane__composer">
      <div className="conversation-pane__column">
        {interaction && (
          <InteractionCard
            interaction={interaction.card}
            origin={interaction.origin}
            onAnswer={(requestId, answers) => void store().answerQuestion(requestId, answers)}
            onReject={(requestId) => void store().rejectQuestion(requestId)}
            onPermission={(requestId, reply) => void store().replyPermission(requestId, reply)}
          />
        )}
        <Composer
          key={key}
          draftKey={draftKey}
          disabled={!connected || busy || readOnly}
          working={running}
          onStop={interrupt}
          placeholder={placeholder}
          onSend={(text, files) => void send(text, files)}
          onRunShell={chat ? undefined : runShell}
          onRunCommand={chat ? undefined : runCommand}
          onCompactContext={
            shown && connected && !readOnly && !chat
              ? () => void store().compactContext(shown)
              : undefined
          }
          compacting={compacting}
          commands={chat ? [] : commands}
          approvalMode={chat ? undefined : approvalMode}
          onApprovalModeChange={(mode) => void store().setApprovalMode(mode)}
          agentMode={planAgent && !chat ? agentMode : undefined}
          onAgentModeChange={(mode) => store().setAgentMode(mode, key)}
          showModelPicker={connected && !readOnly}
          modelSessionId={key}
          showWorkspaceChip={!shown && !chat}
          chat={chat}
          conversations={conversations}
          loadQuote={loadQuote}
          sessionDir={folder}
          acceptsHandoff={focused}
        />
      </div>
    </div>
  );
}
