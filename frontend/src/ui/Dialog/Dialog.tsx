import * as RadixDialog from '@radix-ui/react-dialog';
import { X } from 'lucide-react';
import { useRef, type ReactNode } from 'react';
import { IconButton } from '../IconButton/IconButton';
import './Dialog.css';

const FIRST_CONTROL = ['input', 'textarea', 'select', 'button']
  .map((tag) => `.dialog__body ${tag}, .dialog__actions ${tag}`)
  .join(', ');

export interface DialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: string;
  description?: string;
  closeLabel: string;
  children?: ReactNode;
  /** The buttons at the bottom, primary last. */
  actions?: ReactNode;
  /** Wide for dialogs that show a document. */
  size?: 'md' | 'lg';
}

export function Dialog({
  open,
  onOpenChange,
  title,
  description,
  closeLabel,
  children,
  actions,
  size = 'md',
}: DialogProps) {
  const content = useRef<HTMLDivElement>(null);
  // The first field or action, not the close button, takes the focus: a tooltip popping up on
  // the close button would also take the first Escape.
  const focusFirstControl = (event: Event) => {
    const first = content.current?.querySelector<HTMLElement>(FIRST_CONTROL);
    if (!first) return;
    event.preventDefault();
    first.focus();
  };
  return (
    <RadixDialog.Root open={open} onOpenChange={onOpenChange}>
      <RadixDialog.Portal>
        <RadixDialog.Overlay className="dialog__overlay" />
        <RadixDialog.Content
          ref={content}
          className="dialog"
          data-size={size}
          onOpenAutoFocus={focusFirstControl}
          {...(description ? {} : { 'aria-describedby': undefined })}
        >
          <header className="dialog__header">
            <RadixDialog.Title className="dialog__title">{title}</RadixDialog.Title>
            <RadixDialog.Close asChild>
              <IconButton label={closeLabel} icon={<X />} size="sm" />
            </RadixDialog.Close>
          </header>
          {description && (
            <RadixDialog.Description className="dialog__description">
              {description}
            </RadixDialog.Description>
          )}
          {children && <div className="dialog__body">{children}</div>}
          {actions && <footer className="dialog__actions">{actions}</footer>}
        </RadixDialog.Content>
      </RadixDialog.Portal>
    </RadixDialog.Root>
  );
}
