import { useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { useSessionStore } from '../../stores/session';
import { askedQuestions, type Interaction } from '../Conversation/InteractionCard';

/** The question or permission waiting on this conversation or one of its subagents. */
export function usePendingInteraction(
  shown: string | null,
): { card: Interaction; origin: string | null } | null {
  const { t } = useTranslation('session');
  const sessions = useSessionStore((state) => state.sessions);
  const questions = useSessionStore((state) => state.questions);
  const permissions = useSessionStore((state) => state.permissions);
  return useMemo(() => {
    if (!shown) return null;
    const mine = (id: string) =>
      id === shown || sessions.some((s) => s.id === id && s.parentId === shown);
    const origin = (id: string) =>
      id === shown
        ? null
        : (sessions.find((s) => s.id === id)?.title ?? t('live.subagentFallback'));
    const question = questions.find((q) => mine(q.sessionId));
    if (question)
      return {
        card: {
          kind: 'question',
          requestId: question.requestId,
          questions: askedQuestions(question.questions),
        },
        origin: origin(question.sessionId),
      };
    const permission = permissions.find((p) => mine(p.sessionId));
    if (permission)
      return {
        card: {
          kind: 'permission',
          requestId: permission.requestId,
          action: permission.action,
          resources: permission.resources.map((item) =>
            typeof item === 'string' ? item : JSON.stringify(item),
          ),
        },
        origin: origin(permission.sessionId),
      };
    return null;
  }, [shown, sessions, questions, permissions, t]);
}
