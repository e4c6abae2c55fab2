import { useTranslation } from 'react-i18next';
import { formatDate, formatUnit } from '../i18n/format';
import { defaultTitle, localMidnight, relativeAge } from '../core/sidebarModel';

export type TitleForm = 'long' | 'short';

/** The agent server's default titles in words of the interface; other titles as they are. */
export function useSessionTitle(): (title: string, form: TitleForm) => string {
  const { t } = useTranslation('nav');
  return (title, form) => {
    const known = defaultTitle(title);
    if (!known) return title;
    const label =
      known.kind === 'subtask'
        ? t('titles.subtask')
        : form === 'long'
          ? t('titles.newConversation')
          : t('titles.untitled');
    if (!known.at) return label;
    let when: string;
    if (form === 'long')
      when = formatDate(known.at, {
        day: 'numeric',
        month: 'short',
        hour: '2-digit',
        minute: '2-digit',
      });
    else if (known.at.getTime() >= localMidnight(new Date()))
      when = formatDate(known.at, { hour: '2-digit', minute: '2-digit' });
    else when = formatDate(known.at, { day: 'numeric', month: 'short' });
    return `${label} · ${when}`;
  };
}

/** "now", "5m", "3 hr" … in the interface language. */
export function useRelativeAge(): (time: number | undefined) => string {
  const { t } = useTranslation('nav');
  return (time) => {
    if (time === undefined) return '';
    const age = relativeAge(time, Date.now());
    return age.unit === 'now' ? t('age.now') : formatUnit(age.value, age.unit);
  };
}

/** "checked just now", "checked 5m ago" … for a result taken at `time`. */
export function useCheckedAge(): (time: number, now: number) => string {
  const { t } = useTranslation('nav');
  return (time, now) => {
    const age = relativeAge(time, now);
    return age.unit === 'now'
      ? t('age.checkedNow')
      : t('age.checked', { age: formatUnit(age.value, age.unit) });
  };
}
