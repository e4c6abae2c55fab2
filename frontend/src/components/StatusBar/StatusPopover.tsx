import * as RadixPopover from '@radix-ui/react-popover';
import type { ReactNode } from 'react';

export interface StatusPopoverProps {
  /** The bar's item, a button. */
  trigger: ReactNode;
  title: ReactNode;
  note?: ReactNode;
  action?: ReactNode;
  children?: ReactNode;
  footer?: ReactNode;
  width?: number;
  onOpenChange?: (open: boolean) => void;
  align?: 'start' | 'end';
}

/** A panel above a status bar item. */
export function StatusPopover({
  trigger,
  title,
  note,
  action,
  children,
  footer,
  width = 300,
  onOpenChange,
  align = 'end',
}: StatusPopoverProps) {
  return (
    <RadixPopover.Root onOpenChange={onOpenChange}>
      <RadixPopover.Trigger asChild>{trigger}</RadixPopover.Trigger>
      <RadixPopover.Portal>
        <RadixPopover.Content
          className="status-popover"
          side="top"
          align={align}
          sideOffset={6}
          collisionPadding={8}
          style={{ width }}
        >
          <header className="status-popover__header">
            <span className="status-popover__title">{title}</span>
            {note && <span className="status-popover__note">{note}</span>}
            {action && <span className="status-popover__action">{action}</span>}
          </header>
          {children && <div className="status-popover__body">{children}</div>}
          {footer && <footer className="status-popover__footer">{footer}</footer>}
        </RadixPopover.Content>
      </RadixPopover.Portal>
    </RadixPopover.Root>
  );
}
