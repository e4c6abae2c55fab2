import { useCallback, useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { useSessionStore } from '../../stores/session';
import type { ConversationChoice } from '../Composer/Composer';
import { quoteMessages, type CommandEntry } from '../Composer/composerText';

/** The commands "/" offers and the conversations "#" can quote, for one pane's composer. */
export function useComposerChoices(shown: string | null) {
  const { t } = useTranslation('session');
  const sessions = useSessionStore((state) => state.sessions);
  const catalogue = useSessionStore((state) => state.commands);
  const commands: CommandEntry[] = useMemo(
    () => [
      { name: 'new', description: t('localCommand.newDescription') },
      { name: 'clear', description: t('localCommand.clearDescription') },
      ...catalogue.flatMap((command) => {
        const name = typeof command.name === 'string' ? command.name : '';
        if (!name || name === 'new' || name === 'clear') return [];
        return [
          {
            name,
            description: typeof command.description === 'string' ? command.description : '',
            source: typeof command.source === 'string' ? command.source : undefined,
          },
        ];
      }),
    ],
    [t, catalogue],
  );

  // "#" offers the top-level conversations other than this one, newest first.
  const conversations: ConversationChoice[] = useMemo(
    () =>
      sessions
        .filter((session) => !session.parentId && session.id !== shown)
        .sort((a, b) => (b.updated ?? 0) - (a.updated ?? 0))
        .map((session) => ({
          id: session.id,
          title: session.title || t('live.pane.newConversation'),
        })),
    [sessions, shown, t],
  );
  const loadQuote = useCallback(async (conversation: ConversationChoice) => {
    const client = useSessionStore.getState().agentClient();
    if (!client) return null;
    return quoteMessages(conversation.title, await client.getMessages(conversation.id));
  }, []);
  return { commands, conversations, loadQuote };
}
