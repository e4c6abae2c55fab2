import type { Dispatch, SetStateAction } from 'react';
import type { ComposerProps } from './Composer';
import { drafts, remember, type ConversationChoice } from './composerDraft';
import { outgoing, withQuotes, type CommandEntry } from './composerText';
import type { useComposerAttachments } from './useComposerAttachments';

type Attachments = ReturnType<typeof useComposerAttachments>;

interface ComposerSendState {
  draftKey: string;
  disabled: boolean;
  commands: CommandEntry[];
  text: string;
  setText: Dispatch<SetStateAction<string>>;
  chip: string | null;
  setChip: Dispatch<SetStateAction<string | null>>;
  references: ConversationChoice[];
  setReferences: Dispatch<SetStateAction<ConversationChoice[]>>;
  attachments: Attachments['attachments'];
  setAttachments: Attachments['setAttachments'];
  setCaret: Dispatch<SetStateAction<number>>;
  setBrowsing: Dispatch<SetStateAction<{ index: number; saved: string } | null>>;
}

/** Sends what the composer holds as a command, a shell line or a prompt, then empties it. */
export function useComposerSend(
  props: ComposerProps,
  {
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
  }: ComposerSendState,
) {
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
  return send;
}
