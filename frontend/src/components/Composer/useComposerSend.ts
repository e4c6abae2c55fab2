import type { Dispatch, SetStateAction } from 'react';
import type { ComposerProps } from './composerProps';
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
export function useComposerSend(props: ComposerProps, state: ComposerSendState) {
  const clear = () => {
    state.setText('');
    state.setAttachments([]);
    state.setReferences([]);
    state.setChip(null);
    state.setCaret(0);
    state.setBrowsing(null);
    drafts.delete(state.draftKey);
  };

  const send = async () => {
    if (state.disabled) return;
    const plan = outgoing({
      text: state.text,
      chip: state.chip,
      shellHandler: props.onRunShell !== undefined,
      commandHandler: props.onRunCommand !== undefined,
      commands: state.commands,
      attachments: state.attachments.map((file) => file.name),
      references: state.references.length,
    });
    if (plan.kind === 'nothing') return;
    if (plan.kind === 'command') props.onRunCommand?.(plan.name, plan.args);
    else if (plan.kind === 'shell') props.onRunShell?.(plan.command);
    else {
      const quotes = props.loadQuote
        ? (
            await Promise.all(
              state.references.map((ref) => props.loadQuote!(ref).catch(() => null)),
            )
          ).filter((quote): quote is string => quote !== null)
        : [];
      const names = state.attachments.map((file) => file.name);
      props.onSend?.(withQuotes(quotes, plan.text), names.length > 0 ? names : undefined);
    }
    if (plan.history) remember(plan.history);
    clear();
  };
  return send;
}
