import { Minus, Monitor, Moon, Plus, Sun } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { runMode } from '../../bridge/runMode';
import { locales } from '../../core/locale';
import { CONTENT_FONT_SIZE, ZOOM_MAX, ZOOM_MIN, type Theme } from '../../core/preferences';
import { isMac } from '../../bridge/keyboard';
import { usePreferencesStore } from '../../stores/preferences';
import { Button } from '../../ui/Button/Button';
import { IconButton } from '../../ui/IconButton/IconButton';
import { SettingsBlock, SettingsRow } from './SettingsBlocks';

const THEMES: { value: Theme; icon: React.ReactNode }[] = [
  { value: 'light', icon: <Sun /> },
  { value: 'dark', icon: <Moon /> },
  { value: 'system', icon: <Monitor /> },
];

export default function AppearanceSection() {
  const { t } = useTranslation('settings');
  const theme = usePreferencesStore((state) => state.theme);
  const fontSize = usePreferencesStore((state) => state.contentFontSize);
  const locale = usePreferencesStore((state) => state.locale);
  const zoom = usePreferencesStore((state) => state.zoom);
  const prefs = usePreferencesStore.getState;
  const mod = isMac() ? '⌘' : 'Ctrl';
  return (
    <div className="settings-section">
      <SettingsBlock title={t('appearanceSection.title')}>
        <SettingsRow title={t('appearance.theme')}>
          <div className="settings-segments" role="group" aria-label={t('appearance.theme')}>
            {THEMES.map(({ value, icon }) => (
              <button
                key={value}
                type="button"
                aria-pressed={theme === value}
                onClick={() => prefs().setTheme(value)}
              >
                {icon}
                {t(`appearance.${value}`)}
              </button>
            ))}
          </div>
        </SettingsRow>
        <SettingsRow
          title={t('appearanceSection.fontSize')}
          hint={t('appearanceSection.fontSizeHint')}
        >
          <div className="settings-stepper">
            <IconButton
              size="sm"
              label={t('appearanceSection.fontSmaller')}
              icon={<Minus />}
              disabled={fontSize <= CONTENT_FONT_SIZE.min}
              onClick={() => prefs().setContentFontSize(fontSize - 1)}
            />
            <span className="settings-stepper__value">
              {t('appearanceSection.px', { size: fontSize })}
            </span>
            <IconButton
              size="sm"
              label={t('appearanceSection.fontLarger')}
              icon={<Plus />}
              disabled={fontSize >= CONTENT_FONT_SIZE.max}
              onClick={() => prefs().setContentFontSize(fontSize + 1)}
            />
          </div>
        </SettingsRow>
        <SettingsRow
          title={<label htmlFor="settings-language">{t('appearanceSection.language')}</label>}
        >
          <select
            id="settings-language"
            className="settings-select"
            value={locale}
            onChange={(event) => prefs().setLocale(event.target.value)}
          >
            {locales
              .filter((record) => record.shipped)
              .map((record) => (
                <option key={record.code} value={record.code}>
                  {record.nativeName}
                </option>
              ))}
          </select>
        </SettingsRow>
        {runMode.desktopApp && (
          <SettingsRow
            title={t('appearanceSection.zoom')}
            hint={t('appearanceSection.zoomHint', { mod })}
          >
            <div className="settings-stepper">
              <IconButton
                size="sm"
                label={t('appearanceSection.zoomOut')}
                icon={<Minus />}
                disabled={zoom <= ZOOM_MIN}
                onClick={() => prefs().zoomBy(-1)}
              />
              <span className="settings-stepper__value">{Math.round(zoom * 100)}%</span>
              <IconButton
                size="sm"
                label={t('appearanceSection.zoomIn')}
                icon={<Plus />}
                disabled={zoom >= ZOOM_MAX}
                onClick={() => prefs().zoomBy(1)}
              />
              {zoom !== 1 && (
                <Button size="sm" variant="ghost" onClick={() => prefs().resetZoom()}>
                  {t('appearanceSection.zoomReset')}
                </Button>
              )}
            </div>
          </SettingsRow>
        )}
      </SettingsBlock>
    </div>
  );
}
