import type { ClipboardEvent, Dispatch, KeyboardEvent, RefObject, SetStateAction } from 'react';
import { ComposerChips } from './ComposerChips';
import type { Attachment, ConversationChoice } from './composerDraft';
import { ComposerSuggestionList } from './ComposerSuggestionList';
import type { useComposerSuggestions } from './useComposerSuggestions';

type Suggestions = ReturnType<typeof useComposerSuggestions>;

interface ComposerInputProps {
  items: Suggestions['items'];
  scanning: Suggestions['scanning'];
  selected: number;
  attachments: Attachment[];
  references: ConversationChoice[];
  removeAttachment: (file: Attachment) => void;
  setReferences: Dispatch<SetStateAction<ConversationChoice[]>>;
  box: RefObject<HTMLTextAreaElement | null>;
  text: string;
  placeholder: string | undefined;
  label: string | undefined;
  edit: (value: string, at: number) => void;
  setCaret: (caret: number) => void;
  onKeyDown: (event: KeyboardEvent<HTMLTextAreaElement>) => void;
  onPaste: (event: ClipboardEvent<HTMLTextAreaElement>) => Promise<void>;
  setDismissed: (dismissed: boolean) => void;
}

/** The suggestions over the input, the attached files and quoted conversations, and the input. */
export function ComposerInput({
  items,
  scanning,
  selected,
  attachments,
  references,
  removeAttachment,
  setReferences,
  box,
  text,
  placeholder,
  label,
  edit,
  setCaret,
  onKeyDown,
  onPaste,
  setDismissed,
}: ComposerInputProps) {
  return (
    <>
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
        aria-label={label}
        onChange={(event) => edit(event.target.value, event.target.selectionStart)}
        onSelect={(event) => setCaret(event.currentTarget.selectionStart)}
        onKeyDown={onKeyDown}
        onPaste={(event) => void onPaste(event)}
        onBlur={() => setDismissed(true)}
        onFocus={() => setDismissed(false)}
      />
    </>
  );
}
