// The input box of a conversation: prompts, "/" commands, "!" shell commands, "@" files and
// "#" conversations, attachments, input history and the stop button.
import { useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { runMode } from '../../bridge/runMode';
import { CompactConfirm } from './CompactConfirm';
import type { ConversationChoice } from './composerDraft';
import { ComposerInput } from './ComposerInput';
import { composerLook } from './composerLook';
import { composerKeyHandler } from './composerKeys';
import { ComposerRow } from './ComposerRow';
import { commandChipOf, typedIntent } from './composerText';
import { inkOn } from './modelChoices';
import { useComposerAttachments } from './useComposerAttachments';
import { useKeptDraft, useTakenDraft } from './useComposerDraft';
import { useComposerHandoff } from './useComposerHandoff';
import { useComposerModels } from './useComposerModels';
import { useComposerSend } from './useComposerSend';
import { useComposerSuggestions } from './useComposerSuggestions';
import { useGrowingTextarea } from './useGrowingTextarea';
import type { ComposerProps } from './composerProps';
import './Composer.css';

export type { ConversationChoice } from './composerDraft';

export function Composer(props: ComposerProps) {
  const { t } = useTranslation('session');
  const { draftKey, commands = [], disabled = false, working = false } = props;
  const initial = useTakenDraft(draftKey);
  const [text, setText] = useState(initial.text);
  const [chip, setChip] = useState<string | null>(null);
  const [references, setReferences] = useState<ConversationChoice[]>([]);
  const [caret, setCaret] = useState(initial.text.length);
  const [selected, setSelected] = useState(0);
  const [dismissed, setDismissed] = useState(false);
  const [browsing, setBrowsing] = useState<{ index: number; saved: string } | null>(null);
  const box = useRef<HTMLTextAreaElement>(null);
  const [confirmCompact, setConfirmCompact] = useState(false);
  const frameElement = useRef<HTMLDivElement>(null);
  const offered = useComposerModels(props.modelSessionId);
  const canAttach = props.onSend !== undefined && runMode.desktopApp;
  const { attachments, setAttachments, dragOver, onPaste, attach, removeAttachment } =
    useComposerAttachments(props, initial, frameElement, canAttach, disabled);

  useKeptDraft(draftKey, text, attachments);
  useComposerHandoff(props.acceptsHandoff, setText, box);

  useGrowingTextarea(box, text);

  const { shell, typedCommand, reference } = typedIntent(text, caret, chip, props);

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
    const typed = props.onRunCommand && chip === null ? commandChipOf(value, commands) : null;
    if (typed) {
      setChip(typed.name);
      setText(typed.rest);
    }
  };

  const send = useComposerSend(props, {
    draftKey,
    disabled,
    commands,
    text,
    setText,
    chip,
    setChip,
    references,
    setReferences,
    attachments,
    setAttachments,
    setCaret,
    setBrowsing,
  });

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

  const { canSend, placeholder, frame, modelAccent } = composerLook(
    {
      disabled,
      chip,
      shell,
      text,
      attachmentCount: attachments.length,
      referenceCount: references.length,
    },
    props,
    offered,
    t,
  );

  return (
    <div
      ref={frameElement}
      className="composer"
      data-mode={frame}
      data-drag-over={dragOver || undefined}
      data-model-accent={modelAccent ? inkOn(modelAccent) : undefined}
      style={modelAccent ? ({ '--model-accent': modelAccent } as React.CSSProperties) : undefined}
    >
      <ComposerInput
        items={items}
        scanning={scanning}
        selected={selected}
        attachments={attachments}
        references={references}
        removeAttachment={removeAttachment}
        setReferences={setReferences}
        box={box}
        text={text}
        placeholder={placeholder}
        label={props.placeholder}
        edit={edit}
        setCaret={setCaret}
        onKeyDown={onKeyDown}
        onPaste={onPaste}
        setDismissed={setDismissed}
      />
      <ComposerRow
        props={props}
        chip={chip}
        shell={shell}
        canAttach={canAttach}
        canSend={canSend}
        working={working}
        disabled={disabled}
        offered={offered}
        removeChip={() => {
          setText(`/${chip}`);
          setChip(null);
        }}
        attach={attach}
        send={send}
        askCompact={() => setConfirmCompact(true)}
      />
      <CompactConfirm
        confirmCompact={confirmCompact}
        setConfirmCompact={setConfirmCompact}
        onCompactContext={props.onCompactContext}
      />
    </div>
  );
}
