// The input box of a conversation: prompts, "/" commands, "!" shell commands, "@" files and
// "#" conversations, attachments, input history and the stop button.
import {
  ArrowUp,
  ClipboardList,
  Hammer,
  Loader2,
  Minimize2,
  Paperclip,
  ShieldCheck,
  Square,
  TerminalSquare,
  X,
  Zap,
} from 'lucide-react';
import {
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ClipboardEvent,
  type KeyboardEvent,
} from 'react';
import { useTranslation } from 'react-i18next';
import {
  addBinaryToWorkspace,
  addFilesToWorkspace,
  addPathsToWorkspace,
  addTextToWorkspace,
  discardWorkspaceFile,
  logDebug,
} from '../../bridge/commands';
import { errorText } from '../../bridge/channel';
import { runMode, shellBridge } from '../../bridge/runMode';
import type { AgentMode } from '../../agent/threadHistory';
import { useModelAppearance } from '../../core/modelAppearance';
import { useSessionStore } from '../../stores/session';
import { pageStorage, readKey, STORAGE_KEYS, writeKey } from '../../core/storageKeys';
import { usePreferencesStore } from '../../stores/preferences';
import { showErrorToast } from '../../stores/toasts';
import { Button } from '../Button/Button';
import { Dialog } from '../Dialog/Dialog';
import { IconButton } from '../IconButton/IconButton';
import { Menu, MenuItem } from '../Menu/Menu';
import { Tooltip } from '../Tooltip/Tooltip';
import {
  isShellText,
  matchingCommands,
  outgoing,
  parseHistory,
  pastedExtension,
  pasteBecomesFile,
  recallsHistory,
  referenceQuery,
  withHistoryEntry,
  withQuotes,
  type CommandEntry,
} from './composerText';
import { FileChip } from './FileChip';
import { currentModel, inkOn, offeredModels } from './modelChoices';
import { ModelPicker } from './ModelPicker';
import { WorkspaceChip } from './WorkspaceChip';
import { fileCandidates, workspaceFiles } from './workspaceScan';
import './Composer.css';

export interface Attachment {
  name: string;
  /** The composer copied it into the workspace, so removing the chip deletes that copy. */
  ours: boolean;
}

export interface ConversationChoice {
  id: string;
  title: string;
}

interface Draft {
  text: string;
  attachments: Attachment[];
}

/** Unsent drafts by draft key, for the life of the page. */
const drafts = new Map<string, Draft>();

export const hasUnsentDraft = (key: string) => drafts.has(key);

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

/** What the window reports while files from another program are dragged over it. */
interface FileDrag {
  type: 'enter' | 'over' | 'leave' | 'drop';
  paths?: string[];
  position?: { x: number; y: number };
}

/** The entries {name, copied} that the workspace's add commands answer. */
function addedEntries(answer: unknown): Attachment[] {
  return (Array.isArray(answer) ? answer : []).flatMap((entry: unknown) => {
    const record = (entry ?? {}) as Record<string, unknown>;
    return typeof record.name === 'string'
      ? [{ name: record.name, ours: record.copied === true }]
      : [];
  });
}

type ListItem = { key: string; label: string; detail?: string; badge?: string; pick: () => void };

function readHistory(): string[] {
  return parseHistory(readKey(pageStorage(), STORAGE_KEYS.inputHistory));
}

function remember(text: string) {
  const next = withHistoryEntry(readHistory(), text);
  writeKey(pageStorage(), STORAGE_KEYS.inputHistory, JSON.stringify(next));
}

function base64(bytes: ArrayBuffer): string {
  let binary = '';
  const view = new Uint8Array(bytes);
  for (let at = 0; at < view.length; at += 0x8000)
    binary += String.fromCharCode(...view.subarray(at, at + 0x8000));
  return btoa(binary);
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
  const [attachments, setAttachments] = useState<Attachment[]>(initial.attachments);
  const [chip, setChip] = useState<string | null>(null);
  const [references, setReferences] = useState<ConversationChoice[]>([]);
  const [caret, setCaret] = useState(initial.text.length);
  const [selected, setSelected] = useState(0);
  const [dismissed, setDismissed] = useState(false);
  const [browsing, setBrowsing] = useState<{ index: number; saved: string } | null>(null);
  const [files, setFiles] = useState<string[] | null>(null);
  const box = useRef<HTMLTextAreaElement>(null);
  const handoff = usePreferencesStore((state) => state.composerDraft);
  const [confirmCompact, setConfirmCompact] = useState(false);
  const [dragOver, setDragOver] = useState(false);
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

  useEffect(() => {
    if (reference?.trigger !== '@' || files !== null) return;
    let live = true;
    void workspaceFiles(props.sessionDir ?? '').then((found) => live && setFiles(found));
    return () => {
      live = false;
    };
  }, [reference?.trigger, files, props.sessionDir]);

  const replaceReference = (replacement: string) => {
    if (!reference) return;
    const next = text.slice(0, reference.start) + replacement + text.slice(caret);
    const at = reference.start + replacement.length;
    setText(next);
    setCaret(at);
    requestAnimationFrame(() => box.current?.setSelectionRange(at, at));
  };

  const items: ListItem[] | null = useMemo(() => {
    if (dismissed) return null;
    if (typedCommand !== undefined)
      return matchingCommands(commands, typedCommand).map((command) => ({
        key: command.name,
        label: `/${command.name}`,
        detail: command.description,
        badge:
          command.source === 'skill'
            ? t('composer.source.skill')
            : command.source === 'mcp'
              ? t('composer.source.mcp')
              : undefined,
        pick: () => {
          setChip(command.name);
          setText('');
        },
      }));
    if (reference?.trigger === '@')
      return fileCandidates(files ?? [], reference.query).map((path) => ({
        key: path,
        label: path,
        pick: () => replaceReference(`@${path} `),
      }));
    if (reference?.trigger === '#' && props.loadQuote) {
      const query = reference.query.toLowerCase();
      return (props.conversations ?? [])
        .filter((conversation) => conversation.title.toLowerCase().includes(query))
        .slice(0, 8)
        .map((conversation) => ({
          key: conversation.id,
          label: conversation.title,
          pick: () => {
            setReferences((all) =>
              all.some((item) => item.id === conversation.id) ? all : [...all, conversation],
            );
            replaceReference(' ');
          },
        }));
    }
    return null;
    // replaceReference reads the same text and caret that these values come from.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [
    dismissed,
    typedCommand,
    commands,
    reference?.trigger,
    reference?.query,
    files,
    props.conversations,
    props.loadQuote,
    t,
  ]);
  const scanning = reference?.trigger === '@' && files === null && !dismissed;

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

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.nativeEvent.isComposing) return;
    const element = event.currentTarget;
    if (items && items.length > 0) {
      if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
        event.preventDefault();
        const step = event.key === 'ArrowDown' ? 1 : items.length - 1;
        setSelected((at) => (at + step) % items.length);
        return;
      }
      if (event.key === 'Enter' || event.key === 'Tab') {
        event.preventDefault();
        items[Math.min(selected, items.length - 1)]!.pick();
        setSelected(0);
        return;
      }
      if (event.key === 'Escape') {
        event.preventDefault();
        event.stopPropagation();
        setDismissed(true);
        return;
      }
    }
    if (event.key === 'Enter' && !event.shiftKey) {
      event.preventDefault();
      void send();
      return;
    }
    if (event.key === 'Backspace' && chip !== null && text === '') {
      event.preventDefault();
      setText(`/${chip}`);
      setChip(null);
      return;
    }
    if (
      event.key === 'ArrowUp' &&
      chip === null &&
      recallsHistory(element.selectionStart, element.selectionEnd, browsing !== null)
    ) {
      const history = readHistory();
      const index = (browsing?.index ?? history.length) - 1;
      if (index < 0) return;
      event.preventDefault();
      setBrowsing({ index, saved: browsing?.saved ?? text });
      setText(history[index]!);
      return;
    }
    if (event.key === 'ArrowDown' && browsing !== null) {
      event.preventDefault();
      const history = readHistory();
      const index = browsing.index + 1;
      if (index >= history.length) {
        setText(browsing.saved);
        setBrowsing(null);
      } else {
        setBrowsing({ ...browsing, index });
        setText(history[index]!);
      }
    }
  };

  const addAttachments = (added: Attachment[]) =>
    setAttachments((all) => [
      ...all,
      ...added.filter((file) => !all.some((item) => item.name === file.name)),
    ]);

  // Files land in the draft's own folder, which a draft gets before its first file.
  const ensureFolder = () => useSessionStore.getState().ensureDraftWorkspace(draftKey);

  const onPaste = async (event: ClipboardEvent<HTMLTextAreaElement>) => {
    if (!props.onSend || !runMode.desktopApp) return;
    const pastedFiles = [...event.clipboardData.files];
    const pastedText = event.clipboardData.getData('text/plain');
    if (pastedFiles.length === 0 && !pasteBecomesFile(pastedText)) return;
    event.preventDefault();
    try {
      await ensureFolder();
      if (pastedFiles.length > 0) {
        const names: string[] = [];
        for (const file of pastedFiles) {
          const name = file.name || `pasted.${pastedExtension(file.type)}`;
          names.push(String(await addBinaryToWorkspace(name, base64(await file.arrayBuffer()))));
        }
        addAttachments(names.map((name) => ({ name, ours: true })));
      } else {
        const name = String(await addTextToWorkspace('pasted.txt', pastedText));
        addAttachments([{ name, ours: true }]);
      }
    } catch (error) {
      showErrorToast(t('composer.error.paste', { message: errorText(error) }));
    }
  };

  const attach = async () => {
    try {
      await ensureFolder();
      addAttachments(addedEntries(await addFilesToWorkspace()));
    } catch (error) {
      showErrorToast(t('composer.error.addFiles', { message: errorText(error) }));
    }
  };

  // Files dragged onto the window from another program: the composer of the pane under the
  // pointer takes them, or the focused pane's when they fall outside every conversation.
  const takesDrop = (position: FileDrag['position']) => {
    if (!canAttach || disabled) return false;
    const pane = frameElement.current?.closest('.conversation-pane');
    const under = position
      ? document.elementFromPoint(position.x, position.y)?.closest('.conversation-pane')
      : null;
    return under ? under === pane : props.acceptsHandoff === true;
  };
  const dropFiles = async (paths: string[]) => {
    try {
      await ensureFolder();
      addAttachments(addedEntries(await addPathsToWorkspace(paths)));
    } catch (error) {
      showErrorToast(t('composer.error.addFiles', { message: errorText(error) }));
    }
  };
  // The window's drag events reach the handlers of the latest render.
  const dragHandlers = useRef({ takesDrop, dropFiles });
  useEffect(() => {
    dragHandlers.current = { takesDrop, dropFiles };
  });
  useEffect(() => {
    const bridge = shellBridge();
    if (!bridge || !runMode.desktopApp) return;
    let position: FileDrag['position'];
    try {
      return bridge.listen('window:file-drag', (payload) => {
        const drag = (payload ?? {}) as FileDrag;
        position = drag.position ?? position;
        if (drag.type === 'leave') setDragOver(false);
        else if (drag.type === 'enter' || drag.type === 'over')
          setDragOver(dragHandlers.current.takesDrop(position));
        else if (drag.type === 'drop') {
          setDragOver(false);
          const paths = (drag.paths ?? []).filter((path) => typeof path === 'string');
          if (paths.length > 0 && dragHandlers.current.takesDrop(position))
            void dragHandlers.current.dropFiles(paths);
        }
      });
    } catch (error) {
      void logDebug(`composer drag-drop unavailable: ${errorText(error)}`);
    }
  }, []);

  const removeAttachment = (file: Attachment) => {
    setAttachments((all) => all.filter((item) => item.name !== file.name));
    if (file.ours) discardWorkspaceFile(file.name).catch(() => undefined);
  };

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
        <div className="composer__list" role="listbox">
          {scanning && (
            <div className="composer__list-note">{t('composer.reference.scanning')}</div>
          )}
          {items?.map((item, index) => (
            <div
              key={item.key}
              role="option"
              aria-selected={index === selected}
              className="composer__option"
              onMouseDown={(event) => {
                event.preventDefault();
                item.pick();
              }}
            >
              <span className="composer__option-label">{item.label}</span>
              {item.detail && <span className="composer__option-detail">{item.detail}</span>}
              {item.badge && <span className="composer__badge">{item.badge}</span>}
            </div>
          ))}
        </div>
      )}
      {(attachments.length > 0 || references.length > 0) && (
        <div className="composer__chips">
          {attachments.map((file) => (
            <FileChip key={file.name} name={file.name} onRemove={() => removeAttachment(file)} />
          ))}
          {references.map((ref) => (
            <Tooltip key={ref.id} label={t('composer.reference.chipTitle')}>
              <span className="composer__chip composer__chip--reference">
                #{ref.title}
                <button
                  type="button"
                  aria-label={t('composer.reference.removeAria')}
                  onClick={() => setReferences((all) => all.filter((item) => item.id !== ref.id))}
                >
                  <X />
                </button>
              </span>
            </Tooltip>
          ))}
        </div>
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
          <Menu
            trigger={
              <button
                type="button"
                className="composer__mode"
                data-tour="composer-mode"
                data-plan={props.agentMode === 'plan' || undefined}
              >
                {props.agentMode === 'plan' ? <ClipboardList /> : <Hammer />}
                <span className="composer__mode-label">
                  {t(`composer.agent.${props.agentMode}.label`)}
                </span>
              </button>
            }
          >
            <div className="composer__menu-title">{t('composer.agent.menuTitle')}</div>
            {(['build', 'plan'] as const).map((mode) => (
              <MenuItem
                key={mode}
                icon={mode === 'plan' ? <ClipboardList /> : <Hammer />}
                onSelect={() => mode !== props.agentMode && props.onAgentModeChange?.(mode)}
              >
                <span className="composer__menu-entry">
                  <span>{t(`composer.agent.${mode}.label`)}</span>
                  <span className="composer__menu-detail">
                    {t(`composer.agent.${mode}.description`)}
                  </span>
                </span>
              </MenuItem>
            ))}
          </Menu>
        )}
        {props.approvalMode && props.onApprovalModeChange && !runMode.browserMode && (
          <Menu
            trigger={
              <button
                type="button"
                className="composer__mode"
                data-tour="composer-approval"
                data-full={props.approvalMode === 'full' || undefined}
              >
                {props.approvalMode === 'full' ? <Zap /> : <ShieldCheck />}
                <span className="composer__mode-label">
                  {props.approvalMode === 'full'
                    ? t('composer.approval.full.label')
                    : t('composer.approval.approve.label')}
                </span>
              </button>
            }
          >
            <div className="composer__menu-title">{t('composer.approval.menuTitle')}</div>
            {(['approve', 'full'] as const).map((mode) => (
              <MenuItem
                key={mode}
                icon={mode === 'full' ? <Zap /> : <ShieldCheck />}
                onSelect={() => mode !== props.approvalMode && props.onApprovalModeChange?.(mode)}
              >
                <span className="composer__menu-entry">
                  <span>{t(`composer.approval.${mode}.label`)}</span>
                  <span className="composer__menu-detail">
                    {t(`composer.approval.${mode}.description`)}
                  </span>
                </span>
              </MenuItem>
            ))}
          </Menu>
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
      <Dialog
        open={confirmCompact}
        onOpenChange={setConfirmCompact}
        title={t('composer.compact.confirmTitle')}
        description={t('composer.compact.confirmBody')}
        closeLabel={t('message.editing.cancel')}
        actions={
          <>
            <Button variant="ghost" onClick={() => setConfirmCompact(false)}>
              {t('message.editing.cancel')}
            </Button>
            <Button
              variant="primary"
              onClick={() => {
                setConfirmCompact(false);
                props.onCompactContext?.();
              }}
            >
              {t('composer.compact.confirmAction')}
            </Button>
          </>
        }
      />
    </div>
  );
}
