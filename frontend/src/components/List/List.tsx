import type { ReactNode } from 'react';
import './List.css';

export function List({ label, children }: { label: string; children: ReactNode }) {
  return (
    <ul className="list" aria-label={label}>
      {children}
    </ul>
  );
}

export interface ListRowProps {
  icon?: ReactNode;
  title: ReactNode;
  detail?: ReactNode;
  trailing?: ReactNode;
  selected?: boolean;
  onSelect?: () => void;
}

export function ListRow({ icon, title, detail, trailing, selected, onSelect }: ListRowProps) {
  const body = (
    <>
      {icon && <span className="list__icon">{icon}</span>}
      <span className="list__text">
        <span className="list__title">{title}</span>
        {detail && <span className="list__detail">{detail}</span>}
      </span>
      {trailing && <span className="list__trailing">{trailing}</span>}
    </>
  );
  return (
    <li className="list__row" data-selected={selected || undefined}>
      {onSelect ? (
        <button type="button" className="list__button" onClick={onSelect} aria-current={selected}>
          {body}
        </button>
      ) : (
        <div className="list__button">{body}</div>
      )}
    </li>
  );
}
