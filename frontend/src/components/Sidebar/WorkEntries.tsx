import { Bot, MessageSquarePlus, Search, Wand2 } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { Link, useLocation } from 'react-router';
import { isMac } from '../../bridge/keyboard';
import { runMode } from '../../bridge/runMode';
import { useSessionStore } from '../../stores/session';
import { newConversation } from '../../stores/shellActions';
import { JUMP_OPEN_EVENT } from '../AppShell/useShellShortcuts';

/** The Work section's first entries: a new conversation, search, agents and skills. */
export function WorkEntries({ narrow, go }: { narrow: boolean; go: (path: string) => void }) {
  const { t } = useTranslation('nav');
  const { pathname } = useLocation();
  const readOnly = useSessionStore((state) => state.webReadOnly);
  const search = () => {
    if (narrow || runMode.browserMode) go('/history');
    else window.dispatchEvent(new Event(JUMP_OPEN_EVENT));
  };
  return (
    <div className="sidebar__group">
      {!readOnly && (
        <button
          type="button"
          className="sidebar__entry"
          onClick={() => newConversation(go, narrow)}
        >
          <MessageSquarePlus />
          <span>{t('work.newConversation')}</span>
        </button>
      )}
      <button type="button" className="sidebar__entry" onClick={search}>
        <Search />
        <span>{t('work.search')}</span>
        {!narrow && !runMode.browserMode && (
          <kbd className="sidebar__kbd">{isMac() ? '⌘J' : 'Ctrl+Shift+J'}</kbd>
        )}
      </button>
      <Link
        to="/agents"
        className="sidebar__entry"
        aria-current={pathname === '/agents' ? 'page' : undefined}
      >
        <Bot />
        <span>{t('work.agents')}</span>
      </Link>
      <Link
        to="/skills"
        className="sidebar__entry"
        aria-current={pathname === '/skills' ? 'page' : undefined}
      >
        <Wand2 />
        <span>{t('work.skills')}</span>
      </Link>
    </div>
  );
}
