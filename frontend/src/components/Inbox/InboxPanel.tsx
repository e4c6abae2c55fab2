import './InboxPanel.css';
import { useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { inboxItems } from '../../core/inbox';
import { useInboxStore } from '../../stores/inbox';
import { useSessionStore } from '../../stores/session';
import { useSessionTitle } from '../../hooks/sessionTitle';
import { knownParents } from './FinishedTracker';

/** Conversations that wait for the user or finished unseen, at the top of the Work list. */
export function InboxPanel({ onOpen }: { onOpen: (sessionId: string) => void }) {
  const { t } = useTranslation('nav');
  const title = useSessionTitle();
  const finished = useInboxStore((state) => state.finished);
  const sessions = useSessionStore((state) => state.sessions);
  const permissions = useSessionStore((state) => state.permissions);
  const questions = useSessionStore((state) => state.questions);

  const items = useMemo(
    () =>
      inboxItems({
        waitingSessionIds: [...permissions, ...questions].map((request) => request.sessionId),
        finished,
        sessions,
        parents: knownParents(),
      }),
    [finished, sessions, permissions, questions],
  );
  if (items.length === 0) return null;

  return (
    <section className="inbox" aria-labelledby="inbox-title">
      <header className="inbox__header">
        <h2 id="inbox-title">{t('inbox.title')}</h2>
        <span className="inbox__count">{items.length}</span>
        {items.some((item) => item.kind === 'finished') && (
          <button
            type="button"
            className="inbox__clear"
            onClick={() => useInboxStore.getState().clearFinished()}
          >
            {t('inbox.markAllRead')}
          </button>
        )}
      </header>
      <ul className="inbox__list">
        {items.map((item) => {
          const state = item.kind === 'waiting' ? t('inbox.waiting') : t('inbox.finished');
          return (
            <li key={item.sessionId}>
              <button
                type="button"
                className="inbox__item"
                title={state}
                onClick={() => onOpen(item.sessionId)}
              >
                <span className={`inbox__dot inbox__dot--${item.kind}`} aria-hidden />
                <span className="inbox__title">{title(item.title, 'short')}</span>
                <span className="visually-hidden">{state}</span>
              </button>
            </li>
          );
        })}
      </ul>
    </section>
  );
}
