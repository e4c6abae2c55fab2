import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { runMode } from '../../bridge/runMode';
import './RemoteSettings.css';

/** A card of a settings section: a small title, a hint, an action at the right of the title. */
export function SettingsBlock({
  title,
  hint,
  action,
  children,
}: {
  title: string;
  hint?: ReactNode;
  action?: ReactNode;
  children?: ReactNode;
}) {
  return (
    <section className="settings-block" aria-label={title}>
      <header className="settings-block__header">
        <div className="settings-block__heading">
          <h2 className="settings-block__title">{title}</h2>
          {hint && <p className="settings-block__hint">{hint}</p>}
        </div>
        {action && <div className="settings-block__action">{action}</div>}
      </header>
      {children && <div className="settings-block__body">{children}</div>}
    </section>
  );
}

/** A row of a block: what it is on the left, its control on the right. */
export function SettingsRow({
  title,
  hint,
  children,
}: {
  title: ReactNode;
  hint?: ReactNode;
  children?: ReactNode;
}) {
  return (
    <div className="settings-row">
      <div className="settings-row__text">
        <div className="settings-row__title">{title}</div>
        {hint && <div className="settings-row__hint">{hint}</div>}
      </div>
      {children && <div className="settings-row__control">{children}</div>}
    </div>
  );
}

/** A toggle button with the role "switch". */
export function Switch({
  checked,
  label,
  disabled,
  onChange,
}: {
  checked: boolean;
  label: string;
  disabled?: boolean;
  onChange: (checked: boolean) => void;
}) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      className="settings-switch"
      disabled={disabled}
      onClick={() => onChange(!checked)}
    >
      <span className="settings-switch__thumb" />
    </button>
  );
}

/** A page of settings sections outside the general frame: heading and blocks. */
export function SettingsPage({ title, children }: { title: string; children: ReactNode }) {
  const { t } = useTranslation('settings');
  return (
    <main className="settings-page">
      <h1>{title}</h1>
      {runMode.desktopApp ? (
        children
      ) : (
        <p className="settings-page__note">{t('remote.desktopOnly')}</p>
      )}
    </main>
  );
}
