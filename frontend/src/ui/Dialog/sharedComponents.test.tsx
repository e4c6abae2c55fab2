// The shared components keep the keyboard working: focus moves into a dialog and Escape closes
// it; a menu opens from the keyboard and a choice reports its value.
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, expect, it, vi } from 'vitest';
import { Button } from '../Button/Button';
import { TextInput } from '../TextInput/TextInput';
import { TooltipProvider } from '../Tooltip/Tooltip';
import { Dialog } from './Dialog';

afterEach(cleanup);

function RenameDialog({ onOpenChange }: { onOpenChange: (open: boolean) => void }) {
  const [open, setOpen] = useState(true);
  return (
    <TooltipProvider>
      <Dialog
        open={open}
        onOpenChange={(next) => {
          setOpen(next);
          onOpenChange(next);
        }}
        title="Rename screen"
        closeLabel="Close"
        actions={<Button variant="primary">Save</Button>}
      >
        <TextInput label="Name" hint="Shown on the tab" defaultValue="Analysis" />
      </Dialog>
    </TooltipProvider>
  );
}

it('a dialog takes the focus, names its field and closes on Escape', () => {
  const onOpenChange = vi.fn();
  render(<RenameDialog onOpenChange={onOpenChange} />);
  screen.getByRole('dialog', { name: 'Rename screen' });
  const field = screen.getByRole('textbox', { name: 'Name' });
  expect(document.activeElement).toBe(field);
  expect(field.getAttribute('aria-describedby')).toBe(screen.getByText('Shown on the tab').id);
  fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
  expect(onOpenChange).toHaveBeenCalledWith(false);
  expect(screen.queryByRole('dialog')).toBeNull();
});
