import { ChevronDown, NotebookPen } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { Menu, MenuItem } from '../../ui/Menu/Menu';
import { Tooltip } from '../../ui/Tooltip/Tooltip';
import type { notebooksOf } from './paneModel';

type PaneNotebook = ReturnType<typeof notebooksOf>[number];

/** The notebooks the conversation made: a button each when there is room, else one or a menu. */
export function PaneNotebooks({
  notebooks,
  roomy,
  onOpen,
}: {
  notebooks: readonly PaneNotebook[];
  roomy: boolean;
  onOpen: (notebook: PaneNotebook) => void;
}) {
  const { t } = useTranslation('session');
  if (notebooks.length === 0) return null;
  if (roomy)
    return notebooks.map((notebook) => (
      <Tooltip key={notebook.path} label={t('live.notebook.openTitle', { path: notebook.path })}>
        <button type="button" className="pane-toggle" onClick={() => onOpen(notebook)}>
          <NotebookPen />
          <span className="pane-toggle__label">{notebook.filename}</span>
        </button>
      </Tooltip>
    ));
  if (notebooks.length === 1)
    return (
      <Tooltip label={t('live.notebook.openTitle', { path: notebooks[0]!.path })}>
        <button
          type="button"
          className="pane-toggle"
          aria-label={notebooks[0]!.filename}
          onClick={() => onOpen(notebooks[0]!)}
        >
          <NotebookPen />
        </button>
      </Tooltip>
    );
  return (
    <Menu
      align="end"
      trigger={
        <button
          type="button"
          className="pane-toggle"
          aria-label={t('live.notebook.chooseTitle')}
          title={t('live.notebook.chooseTitle')}
        >
          <NotebookPen />
          <ChevronDown />
        </button>
      }
    >
      {notebooks.map((notebook) => (
        <MenuItem key={notebook.path} onSelect={() => onOpen(notebook)}>
          {notebook.filename}
        </MenuItem>
      ))}
    </Menu>
  );
}
