import { useEffect } from 'react';
import { useTranslation } from 'react-i18next';
import { FindBar } from './FindBar';
import { useScopeSearch } from './useScopeSearch';

export interface ConversationFindBarProps {
  scope: HTMLElement | null;
  /** Changes whenever the scope's content changes. */
  generation: number;
  onClose: () => void;
}

/** The find bar over a conversation's scrolling text; Escape anywhere outside a popup closes it. */
export function ConversationFindBar({ scope, generation, onClose }: ConversationFindBarProps) {
  const { t } = useTranslation('session');
  const engine = useScopeSearch(scope, generation, onClose);
  const { close } = engine;

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented) return;
      if (document.querySelector('[role="dialog"], [role="menu"]')) return;
      close();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [close]);

  return <FindBar engine={engine} label={t('find.placeholder')} />;
}
