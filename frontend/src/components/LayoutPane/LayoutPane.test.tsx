import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import type { FilePreviewProps } from '../../viewers/FilePreview/FilePreview';

// The preview itself has its own tests; here it only shows what it was asked to open.
vi.mock('../../viewers/FilePreview/LazyFilePreview', () => ({
  FilePreview: ({ data, workspaceDirectory }: FilePreviewProps) => (
    <p data-testid="preview">{`${'path' in data ? data.path : ''} in ${workspaceDirectory}`}</p>
  ),
}));

afterEach(cleanup);

it('a pane that shows a presented file previews it in its conversation’s folder', async () => {
  const [{ LayoutPane }, { TooltipProvider }, { setupI18n }, { useSessionStore }] =
    await Promise.all([
      import('./LayoutPane'),
      import('../../ui/Tooltip/Tooltip'),
      import('../../testing/i18n'),
      import('../../stores/session'),
    ]);
  setupI18n('en');
  useSessionStore.setState({
    sessions: [{ id: 'ses-1', title: 'Fit', directory: '/lab/growth' }] as never,
  });
  render(
    <TooltipProvider>
      <LayoutPane
        alone={false}
        panes={2}
        leaf={{
          kind: 'leaf',
          id: 'p2',
          sessionId: 'ses-1',
          artifact: {
            kind: 'artifact',
            path: 'out/fit.png',
            filename: 'fit.png',
            artifact: 'figure',
          },
        }}
      />
    </TooltipProvider>,
  );
  expect(screen.getByTestId('preview').textContent).toBe('out/fit.png in /lab/growth');
  expect(screen.getByRole('button', { name: 'Maximize panel' })).toBeTruthy();
});
