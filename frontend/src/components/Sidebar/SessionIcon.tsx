import { Briefcase, MessageCircle } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { runMode } from '../../bridge/runMode';
import { isChatFolder } from '../../core/sidebarModel';
import { Spinner } from '../../ui/Spinner/Spinner';

/** A session's mark in the sidebar: working, a web session, a chat or a piece of work. */
export function SessionIcon({ running, directory }: { running: boolean; directory?: string }) {
  const { t } = useTranslation('nav');
  if (running)
    return (
      <span className="session__icon" aria-label={t('sessions.working')} role="img">
        <Spinner size={12} />
      </span>
    );
  if (runMode.browserMode)
    return (
      <span className="session__icon">
        <span className="session__web-dot" aria-hidden />
      </span>
    );
  if (isChatFolder(directory))
    return <MessageCircle className="session__icon" aria-label={t('sessions.chat')} role="img" />;
  return <Briefcase className="session__icon" aria-label={t('sessions.work')} role="img" />;
}
