// The list under a composer: "/" commands, "@" workspace files and "#" past conversations.
import {
  useEffect,
  useMemo,
  useState,
  type Dispatch,
  type RefObject,
  type SetStateAction,
} from 'react';
import { useTranslation } from 'react-i18next';
import type { ConversationChoice } from './composerDraft';
import { matchingCommands, type CommandEntry, type referenceQuery } from './composerText';
import { fileCandidates, workspaceFiles } from './workspaceScan';

export type ListItem = {
  key: string;
  label: string;
  detail?: string;
  badge?: string;
  pick: () => void;
};

export function useComposerSuggestions(
  props: {
    sessionDir?: string | null;
    conversations?: ConversationChoice[];
    loadQuote?: (conversation: ConversationChoice) => Promise<string | null>;
  },
  input: {
    text: string;
    caret: number;
    dismissed: boolean;
    commands: CommandEntry[];
    typedCommand: string | undefined;
    reference: ReturnType<typeof referenceQuery>;
    box: RefObject<HTMLTextAreaElement | null>;
    setText: (text: string) => void;
    setCaret: (caret: number) => void;
    setChip: (chip: string | null) => void;
    setReferences: Dispatch<SetStateAction<ConversationChoice[]>>;
  },
) {
  const { t } = useTranslation('session');
  const { text, caret, dismissed, commands, typedCommand, reference, box } = input;
  const { setText, setCaret, setChip, setReferences } = input;
  const [files, setFiles] = useState<string[] | null>(null);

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

  return { items, scanning };
}
