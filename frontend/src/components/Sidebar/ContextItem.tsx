// One entry of a sidebar row's context menu: an icon and its words.
import * as ContextMenu from '@radix-ui/react-context-menu';

export function ContextItem({
  icon,
  children,
  onSelect,
  disabled,
  danger,
}: {
  icon: React.ReactNode;
  children: React.ReactNode;
  onSelect: () => void;
  disabled?: boolean;
  danger?: boolean;
}) {
  return (
    <ContextMenu.Item
      className="menu__item"
      data-danger={danger || undefined}
      disabled={disabled}
      onSelect={onSelect}
    >
      <span className="menu__icon">{icon}</span>
      <span className="menu__text">{children}</span>
    </ContextMenu.Item>
  );
}
