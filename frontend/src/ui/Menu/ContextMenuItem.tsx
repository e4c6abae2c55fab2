import * as ContextMenu from '@radix-ui/react-context-menu';
import type { ReactNode } from 'react';

/** One entry of a right-click menu, drawn like the entries of `Menu`. */
export function ContextMenuItem({
  icon,
  children,
  onSelect,
}: {
  icon: ReactNode;
  children: ReactNode;
  onSelect: () => void;
}) {
  return (
    <ContextMenu.Item className="menu__item" onSelect={onSelect}>
      <span className="menu__icon">{icon}</span>
      <span className="menu__text">{children}</span>
    </ContextMenu.Item>
  );
}
