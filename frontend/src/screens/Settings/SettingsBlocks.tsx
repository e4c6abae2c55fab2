import type { ReactNode } from 'react';

/** A card of related settings with a small upper-case title. */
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
      <header className="settings-block__head">
        <div>
          <h2 className="settings-block__title">{title}</h2>
          {hint && <p className="settings-block__hint">{hint}</p>}
        </div>
        {action}
      </header>
      {children && <div className="settings-block__body">{children}</div>}
    </section>
  );
}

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
      disabled={disabled}
      className="settings-switch"
      onClick={() => onChange(!checked)}
    >
      <span className="settings-switch__thumb" />
    </button>
  );
}
