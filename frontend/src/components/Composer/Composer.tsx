// The input box of a conversation: prompts, "/" commands, "!" shell commands, "@" files and
// "#" conversations, attachments, input history and the stop button.
import { ArrowUp, Loader2, Minimize2, Paperclip, Square, TerminalSquare, X } from 'lucide-react';
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { runMode } from '../../bridge/runMode';
import type { AgentMode } from '../../agent/threadHistory';
import { useModelAppearance } from '../../core/modelAppearance';
import { useSessionStore } from '../../stores/session';
import { usePreferencesStore } from '../../stores/preferences';
import { IconButton } from '../IconButton/IconButton';
import { Tooltip } from '../Tooltip/Tooltip';
import { CompactConfirm } from './CompactConfirm';
import { ComposerChips } from './ComposerChips';
import { drafts, remember, type ConversationChoice } from './composerDraft';
import { composerKeyHandler } from './composerKeys';
import { AgentModeMenu, ApprovalModeMenu } from './ComposerModeMenus';
import { ComposerSuggestionList } from './ComposerSuggestionList';
import {
  isShellText,
  outgoing,
  referenceQuery,
  withQuotes,
  type CommandEntry,
} from './composerText';
import { currentModel, inkOn, offeredModels } from './modelChoices';
import { ModelPicker } from './ModelPicker';
import { useComposerAttachments } from './useComposerAttachments';
import { useComposerSuggestions } from './useComposerSuggestions';
import { WorkspaceChip } from './WorkspaceChip';
import './Composer.css';

export type { ConversationChoice } from './composerDraft';

export interface ComposerProps {
  onSend?: (text: string, files?: string[]) => void;
  onRunShell?: (command: string) => void;
  onRunCommand?: (name: string, args: string) => void;
  commands?: CommandEntry[];
  disabled?: boolean;
  working?: boolean;
  onStop?: () => void;
  placeholder?: string;
  approvalMode?: 'approve' | 'full';
  onApprovalModeChange?: (mode: 'approve' | 'full') => void;
  onCompactContext?: () => void;
  compacting?: boolean;
  draftKey: string;
  chat?: boolean;
  /** Past conversations for "#" references, newest first, without the current one. */
  conversations?: ConversationChoice[];
  /** The quoted form of a referenced conversation, or null when it has nothing to quote. */
  loadQuote?: (conversation: ConversationChoice) => Promise<string | null>;
  /** The folder whose files "@" lists. */
  sessionDir?: string | null;
  onInteract?: () => void;
  acceptsHandoff?: boolean;
  agentMode?: AgentMode;
  onAgentModeChange?: (mode: AgentMode) => void;
  showModelPicker?: boolean;
  /** The conversation key a chosen model is pinned to. */
  modelSessionId?: string;
  /** The draft's folder chip, for a draft without a session. */
  showWorkspaceChip?: boolean;
}

export function Composer(props: ComposerProps) {
  const { t } = useTranslation('session');
  const { draftKey, commands = [], disabled = false, working = false } = props;
  const [initial] = useState(() => {
    const draft = drafts.get(draftKey);
    drafts.delete(draftKey);
    return draft ?? { text: '', attachments: [] };
  });
  const [text, setText] = useState(initial.text);
  const [chip, setChip] = useState<string | null>(null);
  const [references, setReferences] = useState<ConversationChoice[]>([]);
  const [caret, setCaret] = useState(initial.text.length);
  const [selected, setSelected] = useState(0);
  const [dismissed, setDismissed] = useState(false);
  const [browsing, setBrowsing] = useState<{ index: number; saved: string } | null>(null);
  const box = useRef<HTMLTextAreaElement>(null);
  const handoff = usePreferencesStore((state) => state.composerDraft);
  const [confirmCompact, setConfirmCompact] = useState(false);
  const frameElement = useRef<HTMLDivElement>(null);
  const providers = useSessionStore((state) => state.providers);
  const defaultModel = useSessionStore((state) => state.defaultModel);
  const pinnedModel = useSessionStore((state) =>
    props.modelSessionId ? state.sessionModels[props.modelSessionId] : undefined,
  );
  const appearance = useModelAppearance();
  const models = useMemo(
    () => offeredModels(providers, runMode.desktopApp, appearance),
    [providers, appearance],
  );
  const model = currentModel(models, pinnedModel, defaultModel);
  const canAttach = props.onSend !== undefined && runMode.desktopApp;
  const { attachments, setAttachments, dragOver, onPaste, attach, removeAttachment } =
    useComposerAttachments(props, initial, frameElement, canAttach, disabled);

  useEffect(() => {
    if (text === '' && attachments.length === 0) drafts.delete(draftKey);
    else drafts.set(draftKey, { text, attachments });
  }, [draftKey, text, attachments]);

  // A hand-off is taken once, while rendering, and the slot emptied right after.
  const [takenHandoff, setTakenHandoff] = useState<string | null>(null);
  if (props.acceptsHandoff && handoff !== null && handoff !== takenHandoff) {
    setTakenHandoff(handoff);
    setText((current) => (current.trim() === '' ? handoff : `${current}\n\n${handoff}`));
  }
  useEffect(() => {
    if (takenHandoff === null) return;
    usePreferencesStore.getState().setComposerDraft(null);
    box.current?.focus();
  }, [takenHandoff]);

  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    element.style.height = 'auto';
    element.style.height = `${Math.min(element.scrollHeight, 160)}px`;
  }, [text]);

  const shell = isShellText(text, props.onRunShell !== undefined, chip);
  const typedCommand =
    props.onRunCommand && chip === null ? /^\/(\S+)$/.exec(text)?.[1] : undefined;
  const reference =
    props.onSend && !props.chat && !shell && chip === null ? referenceQuery(text, caret) : null;

  const { items, scanning } = useComposerSuggestions(props, {
    text,
    caret,
    dismissed,
    commands,
    typedCommand,
    reference,
    box,
    setText,
    setCaret,
    setChip,
    setReferences,
  });

  const edit = (value: string, at: number) => {
    setText(value);
    setCaret(at);
    setDismissed(false);
    setSelected(0);
    setBrowsing(null);
    props.onInteract?.();
    // "/name " with a known name becomes the command chip, keeping what follows as arguments.
    const typed = /^\/(\S+) ([\s\S]*)$/.exec(value);
    if (props.onRunCommand && chip === null && typed && commands.some((c) => c.name === typed[1])) {
      setChip(typed[1]!);
      setText(typed[2]!);
    }
  };

  const clear = () => {
    setText('');
    setAttachments([]);
    setReferences([]);
    setChip(null);
    setCaret(0);
    setBrowsing(null);
    drafts.delete(draftKey);
  };

  const send = async () => {
    if (disabled) return;
    const plan = outgoing({
      text,
      chip,
      shellHandler: props.onRunShell !== undefined,
      commandHandler: props.onRunCommand !== undefined,
      commands,
      attachments: attachments.map((file) => file.name),
      references: references.length,
    });
    if (plan.kind === 'nothing') return;
    if (plan.kind === 'command') props.onRunCommand?.(plan.name, plan.args);
    else if (plan.kind === 'shell') props.onRunShell?.(plan.command);
    else {
      const quotes = props.loadQuote
        ? (
            await Promise.all(references.map((ref) => props.loadQuote!(ref).catch(() => null)))
          ).filter((quote): quote is string => quote !== null)
        : [];
      const names = attachments.map((file) => file.name);
      props.onSend?.(withQuotes(quotes, plan.text), names.length > 0 ? names : undefined);
    }
    if (plan.history) remember(plan.history);
    clear();
  };

  const onKeyDown = composerKeyHandler({
    items,
    selected,
    setSelected,
    setDismissed,
    send,
    chip,
    text,
    setText,
    setChip,
    browsing,
    setBrowsing,
  });

  const canSend =
    !disabled &&
    (chip !== null ||
      (shell
        ? text.slice(1).trim() !== ''
        : text.trim() !== '' || attachments.length > 0 || references.length > 0));
  const placeholder =
    chip !== null
      ? t('composer.placeholder.arguments')
      : shell
        ? t('composer.placeholder.shell')
        : props.placeholder;
  const frame = shell
    ? 'shell'
    : chip !== null
      ? 'command'
      : props.agentMode === 'plan'
        ? 'plan'
        : undefined;
  const modelAccent =
    props.showModelPicker && models.length > 1 && model?.chosen ? model.color : undefined;

  return (
    <div
      ref={frameElement}
      className="composer"
      data-mode={frame}
      data-drag-over={dragOver || undefined}
      data-model-accent={modelAccent ? inkOn(modelAccent) : undefined}
      style={modelAccent ? ({ '--model-accent': modelAccent } as React.CSSProperties) : undefined}
    >
      {(items !== null || scanning) && (
        <ComposerSuggestionList items={items} scanning={scanning} selected={selected} />
      )}
      {(attachments.length > 0 || references.length > 0) && (
        <ComposerChips
          attachments={attachments}
          references={references}
          removeAttachment={removeAttachment}
          setReferences={setReferences}
        />
      )}
      <textarea
        ref={box}
        className="composer__input"
        data-tour="composer-input"
        rows={1}
        value={text}
        placeholder={placeholder}
        aria-label={props.placeholder}
        onChange={(event) => edit(event.target.value, event.target.selectionStart)}
        onSelect={(event) => setCaret(event.currentTarget.selectionStart)}
        onKeyDown={onKeyDown}
        onPaste={(event) => void onPaste(event)}
        onBlur={() => setDismissed(true)}
        onFocus={() => setDismissed(false)}
      />
      <div className="composer__row">
        {chip !== null && (
          <Tooltip label={t('composer.command.chipTitle')}>
            <span className="composer__command-chip">
              /{chip}
              <button
                type="button"
                aria-label={t('composer.command.removeAria')}
                onClick={() => {
                  setText(`/${chip}`);
                  setChip(null);
                }}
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
            onClick={() => setConfirmCompact(true)}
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
      <CompactConfirm
        confirmCompact={confirmCompact}
        setConfirmCompact={setConfirmCompact}
        onCompactContext={props.onCompactContext}
      />
    </div>
  );
}
