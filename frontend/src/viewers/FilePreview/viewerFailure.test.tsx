import { render, screen, within } from '@testing-library/react';
import { beforeAll, expect, it, vi } from 'vitest';
import { setupI18n } from '../../testing/i18n';
import { TooltipProvider } from '../../ui/Tooltip/Tooltip';
import { FilePreview } from './FilePreview';

vi.mock('../../bridge/runMode', () => ({
  runMode: { desktop: true, browserMode: false, desktopApp: true },
  shellBridge: () => null,
}));
// Stands for a viewer that throws on what the file holds.
vi.mock('../CodeView/CodeView', () => ({
  CodeView: () => {
    throw new RangeError('Invalid array length');
  },
}));

beforeAll(() => setupI18n('en'));

it('a viewer that throws shows the file as written inside the preview, which keeps its header', async () => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  render(
    <TooltipProvider>
      <FilePreview
        data={{
          variant: 'file',
          path: 'logs/run.log',
          filename: 'run.log',
          artifact: 'data',
          content: 'step 1\nstep 2',
        }}
        onClose={() => {}}
      />
    </TooltipProvider>,
  );
  const box = await screen.findByRole('alert');
  expect(box.textContent).toContain('This file could not be shown.');
  expect(box.textContent).toContain('Reason: Invalid array length');
  expect(within(box).getByLabelText('As written').textContent).toBe('step 1\nstep 2');
  expect(screen.getByRole('button', { name: 'Close inspector' })).toBeTruthy();
});
