import { Monitor, Moon, Sun } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import type { Theme } from '../../core/preferences';
import { usePreferencesStore } from '../../stores/preferences';
import { IconButton } from '../../ui/IconButton/IconButton';
import { Menu, MenuChoice, MenuLabel } from '../../ui/Menu/Menu';

export function AppearanceMenu() {
  const { t } = useTranslation('settings');
  const theme = usePreferencesStore((state) => state.theme);
  const resolved = usePreferencesStore((state) => state.resolvedTheme);
  const setTheme = usePreferencesStore((state) => state.setTheme);
  return (
    <Menu
      align="end"
      trigger={
        <IconButton label={t('appearance.theme')} icon={resolved === 'dark' ? <Moon /> : <Sun />} />
      }
    >
      <MenuLabel>{t('appearance.theme')}</MenuLabel>
      <MenuChoice<Theme>
        value={theme}
        onChange={setTheme}
        options={[
          { value: 'light', label: t('appearance.light'), icon: <Sun /> },
          { value: 'dark', label: t('appearance.dark'), icon: <Moon /> },
          { value: 'system', label: t('appearance.system'), icon: <Monitor /> },
        ]}
      />
    </Menu>
  );
}
