import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import type { LeafNode } from '../../core/layoutTree';

// The emulator and the editor have tests of their own; here the terminal draws nothing and the
// editor only says whether closing would lose its text.
const editorText = { unsaved: false };
vi.mock('../TerminalPane/TerminalPane', () => ({ TerminalPane: () => <p>terminal</p> }));
vi.mock('../../viewers/FilePreview/LazyFilePreview', async () => {
  const { useUnsavedTextCheck } = await import('../../hooks/unsavedText');
  return {
    FilePreview: () => {
      useUnsavedTextCheck(() => editorText.unsaved);
      return <p>editor</p>;
    },
  };
});

afterEach(cleanup);

async function modules() {
  const [pane, tooltip, i18n, layout, confirm, registry, shortcuts] = await Promise.all([
    import('./LayoutPane'),
    import('../../ui/Tooltip/Tooltip'),
    import('../../testing/i18n'),
    import('../../stores/layout'),
    import('../../stores/confirm'),
    import('../../terminal/registry'),
    import('../AppShell/useShellShortcuts'),
  ]);
  i18n.setupI18n('en');
  return { ...pane, ...tooltip, ...layout, ...confirm, ...registry, ...shortcuts };
}

/** Two panes on the screen: the first shows `content`, and has the focus. */
async function showPane(content: LeafNode['content']) {
  const m = await modules();
  const store = m.useLayoutStore.getState();
  store.reset(null);
  store.split('row', null);
  const tree = m.useLayoutStore.getState().tree!;
  const leafIds = tree.kind === 'split' ? tree.children.map((child) => (child as LeafNode).id) : [];
  const leaf: LeafNode = { kind: 'leaf', id: leafIds[0]!, sessionId: null, content };
  m.useLayoutStore.getState().focusLeaf(leaf.id);
  render(
    <m.TooltipProvider>
      <m.LayoutPane leaf={leaf} alone={false} panes={2} />
    </m.TooltipProvider>,
  );
  const paneCount = () => {
    const now = m.useLayoutStore.getState().tree!;
    return now.kind === 'leaf' ? 1 : now.children.length;
  };
  return { m, leaf, paneCount };
}

beforeAll(
  () =>
    void vi.stubGlobal(
      'ResizeObserver',
      class {
        observe() {}
        unobserve() {}
        disconnect() {}
      },
    ),
);

describe('closing a pane', () => {
  it('Ctrl+W on a used terminal asks as the close button does', async () => {
    const { m, leaf, paneCount } = await showPane({ kind: 'terminal' });
    m.markTerminalUsed(leaf.id);
    act(() => void m.performShellAction('closePane', () => undefined));
    expect(await screen.findByText('Close this terminal?')).toBeTruthy();
    expect(paneCount()).toBe(2);
  });

  it.each([
    ['Cancel keeps', false, 2],
    ['Close without saving closes', true, 1],
  ])('an editor pane with unsaved text asks first; %s the pane', async (_, confirmed, left) => {
    editorText.unsaved = true;
    const { m, paneCount } = await showPane({ kind: 'editor', path: 'notes.md', root: 'base' });
    act(() => screen.getByRole('button', { name: 'Close pane' }).click());
    const request = m.useConfirmStore.getState().request;
    expect(request?.title).toBe('Close without saving?');
    expect(paneCount()).toBe(2);
    act(() => m.useConfirmStore.getState().settle(confirmed));
    await vi.waitFor(() => expect(paneCount()).toBe(left));
    editorText.unsaved = false;
  });

  it('a screen holding an editor with unsaved text counts as losing work', async () => {
    const { screenLosesWork } = await import('../../screens/ScreenView/screenClosing');
    const { m } = await showPane({ kind: 'editor', path: 'notes.md', root: 'base' });
    const group = () => m.useLayoutStore.getState().groups[0]!;
    expect(screenLosesWork(group())).toBe(false);
    editorText.unsaved = true;
    expect(screenLosesWork(group())).toBe(true);
    editorText.unsaved = false;
  });

  it('an editor pane whose text is saved or on its way closes at once', async () => {
    const { m, paneCount } = await showPane({ kind: 'editor', path: 'notes.md', root: 'base' });
    act(() => screen.getByRole('button', { name: 'Close pane' }).click());
    expect(m.useConfirmStore.getState().request).toBeNull();
    expect(paneCount()).toBe(1);
  });
});
