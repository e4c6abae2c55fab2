import type { HTMLAttributes, ReactNode } from 'react';
import './Pane.css';

export interface PaneProps extends Omit<HTMLAttributes<HTMLElement>, 'title'> {
  title: ReactNode;
  icon?: ReactNode;
  actions?: ReactNode;
  focused?: boolean;
  /** Pointer handlers of the title bar, where a pane is picked up to be dragged. */
  headerProps?: HTMLAttributes<HTMLElement>;
  children: ReactNode;
}

/** A framed panel with a title bar: the unit every screen is built of. */
export function Pane({
  title,
  icon,
  actions,
  focused,
  headerProps,
  children,
  className,
  ...rest
}: PaneProps) {
  return (
    <section
      className={['pane', className].filter(Boolean).join(' ')}
      data-focused={focused || undefined}
      {...rest}
    >
      <header className="pane__header" {...headerProps}>
        {icon && <span className="pane__icon">{icon}</span>}
        <h2 className="pane__title">{title}</h2>
        {actions && <div className="pane__actions">{actions}</div>}
      </header>
      <div className="pane__body scroll">{children}</div>
    </section>
  );
}
