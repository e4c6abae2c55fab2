import './Palette.css';
import { Command } from 'cmdk';
import {
  BookOpen,
  FileSearch,
  LineChart,
  Map as MapIcon,
  Plus,
  Settings,
  SunMoon,
  Wand2,
} from 'lucide-react';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { useNarrowLayout } from '../../hooks/useNarrowLayout';
import { usePreferencesStore } from '../../stores/preferences';
import { useTourStore } from '../../stores/tour';
import { newConversation, startWithPrompt } from '../../stores/shellActions';
import { STARTERS } from '../Home/starters';

interface PaletteAction {
  id: string;
  icon: ReactNode;
  run: () => void;
}

/** Ctrl+K: a short list of actions, found by typing. */
export function CommandPalette() {
  const { t } = useTranslation('pages');
  const open = usePreferencesStore((state) => state.paletteOpen);
  const setOpen = usePreferencesStore((state) => state.setPaletteOpen);
  const navigate = useNavigate();
  const narrow = useNarrowLayout();
  const go = (path: string) => void navigate(path);
  const prompt = (id: string) => STARTERS.find((starter) => starter.id === id)!.prompt;

  const actions: PaletteAction[] = [
    { id: 'new', icon: <Plus />, run: () => void newConversation(go, narrow) },
    {
      id: 'analyze',
      icon: <LineChart />,
      run: () => void startWithPrompt(go, narrow, prompt('analyze')),
    },
    {
      id: 'review',
      icon: <FileSearch />,
      run: () => void startWithPrompt(go, narrow, prompt('audit')),
    },
    { id: 'notebooks', icon: <BookOpen />, run: () => go('/notebooks') },
    { id: 'skills', icon: <Wand2 />, run: () => go('/skills') },
    { id: 'settings', icon: <Settings />, run: () => go('/settings') },
    {
      id: 'theme',
      icon: <SunMoon />,
      run: () => {
        const preferences = usePreferencesStore.getState();
        preferences.setTheme(preferences.theme === 'light' ? 'dark' : 'light');
      },
    },
    {
      id: 'tour',
      icon: <MapIcon />,
      run: () => {
        go('/live');
        useTourStore.getState().start();
      },
    },
  ];

  return (
    <Command.Dialog
      open={open}
      onOpenChange={setOpen}
      label={t('palette.title')}
      overlayClassName="palette__overlay"
      contentClassName="palette"
    >
      <Command.Input className="palette__input" placeholder={t('palette.placeholder')} />
      <Command.List className="palette__list">
        <Command.Empty className="palette__empty">{t('palette.empty')}</Command.Empty>
        {actions.map((action) => (
          <Command.Item
            key={action.id}
            value={t(`palette.actions.${action.id}`)}
            className="palette__item"
            onSelect={() => {
              setOpen(false);
              action.run();
            }}
          >
            <span className="palette__icon">{action.icon}</span>
            {t(`palette.actions.${action.id}`)}
          </Command.Item>
        ))}
      </Command.List>
    </Command.Dialog>
  );
}
