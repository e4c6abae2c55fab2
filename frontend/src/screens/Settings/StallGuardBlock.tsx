import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { StallSettings } from '../../agent/stallGuard';
import { runMode } from '../../bridge/runMode';
import {
  REPEAT_RANGE,
  REPEAT_TIMES,
  SILENCE_MINUTES,
  SILENCE_RANGE,
  silenceUnit,
} from '../../core/stallChoices';
import { stallGuard } from '../../stores/turnWatchers';
import { ChoiceWithCustom } from './ChoiceWithCustom';
import { SettingsBlock, SettingsRow, Switch } from './SettingsBlocks';

/** Warns about turns that look stuck; never interrupts one. */
export function StallGuardBlock() {
  const { t } = useTranslation('settings');
  const [settings, setSettings] = useState(() => stallGuard.settings());
  const change = (part: Partial<StallSettings>) => {
    stallGuard.setStallGuard(part);
    setSettings(stallGuard.settings());
  };
  const silenceText = (minutes: number) => {
    const { unit, count } = silenceUnit(minutes);
    return t(`general.stall.${unit}`, { count });
  };
  const hint = runMode.browserMode
    ? `${t('general.stall.hint')} ${t('general.stall.browserHint')}`
    : t('general.stall.hint');
  return (
    <SettingsBlock title={t('general.stall.title')} hint={hint}>
      <SettingsRow title={t('general.stall.watch')} hint={t('general.stall.watchHint')}>
        <Switch
          checked={settings.enabled}
          label={t('general.stall.watch')}
          onChange={(enabled) => change({ enabled })}
        />
      </SettingsRow>
      {settings.enabled && (
        <>
          <SettingsRow title={t('general.stall.silence')} hint={t('general.stall.silenceHint')}>
            <Switch
              checked={settings.channelAEnabled}
              label={t('general.stall.silenceCheck')}
              onChange={(channelAEnabled) => change({ channelAEnabled })}
            />
            {settings.channelAEnabled && (
              <ChoiceWithCustom
                value={settings.silenceMinutes}
                choices={SILENCE_MINUTES}
                range={SILENCE_RANGE}
                label={t('general.stall.silence')}
                choiceText={silenceText}
                fieldLabel={t('general.stall.minutesField')}
                onChange={(silenceMinutes) => change({ silenceMinutes })}
              />
            )}
          </SettingsRow>
          <SettingsRow title={t('general.stall.repeat')}>
            <Switch
              checked={settings.channelBEnabled}
              label={t('general.stall.repeatCheck')}
              onChange={(channelBEnabled) => change({ channelBEnabled })}
            />
            {settings.channelBEnabled && (
              <ChoiceWithCustom
                value={settings.repeatThreshold}
                choices={REPEAT_TIMES}
                range={REPEAT_RANGE}
                label={t('general.stall.repeat')}
                choiceText={(count) => t('general.stall.times', { count })}
                fieldLabel={t('general.stall.timesField')}
                onChange={(repeatThreshold) => change({ repeatThreshold })}
              />
            )}
          </SettingsRow>
        </>
      )}
    </SettingsBlock>
  );
}
