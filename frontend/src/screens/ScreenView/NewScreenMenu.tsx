import {
  FileText,
  FolderOpen,
  LayoutPanelLeft,
  NotebookPen,
  Plus,
  SquareTerminal,
} from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { addTextToWorkspace } from '../../bridge/commands';
import { errorText } from '../../bridge/channel';
import type { PaneContent } from '../../core/layoutTree';
import { newNotebookText } from '../../notebook/format';
import { useLayoutStore } from '../../stores/layout';
import { showErrorToast } from '../../stores/toasts';
import { activeTerminalFolder } from '../../hooks/terminalSplit';
import { IconButton } from '../../ui/IconButton/IconButton';
import { Menu, MenuItem } from '../../ui/Menu/Menu';

/** A new screen: empty, or holding a terminal, the files, or a new notebook or note. */
export function NewScreenMenu() {
  const { t } = useTranslation('session');
  const [creating, setCreating] = useState(false);
  const layout = useLayoutStore.getState;

  /** Writes a new file into the workspace, then opens it on a screen of its own. */
  const createFile = async (
    filename: string,
    content: string,
    pane: (path: string) => PaneContent,
  ) => {
    setCreating(true);
    try {
      const path = await addTextToWorkspace(filename, content);
      if (typeof path !== 'string') throw new Error(String(path));
      layout().addGroup(pane(path));
    } catch (error) {
      showErrorToast(errorText(error));
    } finally {
      setCreating(false);
    }
  };

  return (
    <Menu
      trigger={
        <IconButton
          label={t('screens.new.button')}
          icon={<Plus />}
          disabled={creating}
          className="screen-tabs__new"
        />
      }
    >
      <MenuItem icon={<LayoutPanelLeft />} onSelect={() => layout().addGroup()}>
        {t('screens.new.screen')}
      </MenuItem>
      <MenuItem
        icon={<SquareTerminal />}
        onSelect={() => {
          const cwd = activeTerminalFolder();
          layout().addGroup({ kind: 'terminal', ...(cwd ? { cwd } : {}) });
        }}
      >
        {t('screens.new.terminal')}
      </MenuItem>
      <MenuItem icon={<FolderOpen />} onSelect={() => layout().addGroup({ kind: 'files' })}>
        {t('screens.new.files')}
      </MenuItem>
      <MenuItem
        icon={<NotebookPen />}
        onSelect={() =>
          void createFile('notebook.ipynb', newNotebookText('python'), (path) => ({
            kind: 'notebook',
            path,
            root: 'workspace',
          }))
        }
      >
        {t('screens.new.notebook')}
      </MenuItem>
      <MenuItem
        icon={<FileText />}
        onSelect={() =>
          void createFile('note.md', '', (path) => ({ kind: 'editor', path, root: 'workspace' }))
        }
      >
        {t('screens.new.markdown')}
      </MenuItem>
    </Menu>
  );
}
