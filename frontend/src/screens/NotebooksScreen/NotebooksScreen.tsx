import '../../components/CatalogScreen/CatalogScreen.css';
import './NotebooksScreen.css';
import { ChevronDown, ExternalLink, NotebookPen, Plus } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { errorText } from '../../bridge/channel';
import {
  addTextToWorkspace,
  jupyterStatus,
  listNotebooks,
  openExternal,
  startJupyter,
  workspaceBase,
  workspacePath,
} from '../../bridge/commands';
import { runMode } from '../../bridge/runMode';
import {
  jupyterLabAddress,
  NEW_NOTEBOOK_NAMES,
  notebookEntries,
  splitNotebookPath,
  targetFolderText,
  type NotebookEntry,
} from '../../notebook/notebookList';
import { formatDate } from '../../i18n/format';
import { newNotebookText, type KernelLanguage } from '../../notebook/format';
import type { NotebookRoot } from '../../notebook/source';
import { showErrorToast, showSuccessToast } from '../../stores/toasts';
import { Button } from '../../ui/Button/Button';
import { Menu, MenuItem } from '../../ui/Menu/Menu';
import { NotebookEditor } from '../../viewers/NotebookEditor/NotebookEditor';
import { Tooltip } from '../../ui/Tooltip/Tooltip';

const MODIFIED_FORMAT: Intl.DateTimeFormatOptions = { dateStyle: 'medium', timeStyle: 'short' };

async function readTargetFolder(): Promise<string | null> {
  const [workspace, base] = await Promise.all([workspacePath(), workspaceBase()]);
  return workspace ? targetFolderText(workspace, base) : null;
}

/** Every notebook under the base folder, newest first; opens one in the editor or makes one. */
export default function NotebooksScreen() {
  const { t } = useTranslation('pages');
  const [notebooks, setNotebooks] = useState<NotebookEntry[]>([]);
  const [target, setTarget] = useState<string | null>(null);
  const [labInstalled, setLabInstalled] = useState(false);
  const [labStarting, setLabStarting] = useState(false);
  const [opened, setOpened] = useState<{ path: string; root: NotebookRoot } | null>(null);

  const readList = useCallback(
    () =>
      listNotebooks('base').then(
        (records) => setNotebooks(notebookEntries(records)),
        // The list keeps what it showed.
        () => undefined,
      ),
    [],
  );
  const refreshTarget = useCallback(() => {
    if (runMode.desktopApp) void readTargetFolder().then(setTarget);
  }, []);

  useEffect(() => {
    void readList();
    refreshTarget();
    if (!runMode.desktopApp) return;
    jupyterStatus().then(
      (answer) => setLabInstalled((answer as { installed?: unknown } | null)?.installed === true),
      () => undefined,
    );
  }, [readList, refreshTarget]);

  const openLab = async () => {
    setLabStarting(true);
    try {
      const status = (await jupyterStatus()) as { installed?: unknown } | null;
      const address = status?.installed === true ? jupyterLabAddress(await startJupyter()) : null;
      if (!address) {
        showErrorToast(t('notebooks.setUpFirst'));
        return;
      }
      openExternal(address);
      showSuccessToast(t('notebooks.opening'));
    } catch (error) {
      showErrorToast(t('notebooks.openFailed', { error: errorText(error) }));
    } finally {
      setLabStarting(false);
    }
  };

  const create = async (language: KernelLanguage) => {
    try {
      const written = await addTextToWorkspace(
        NEW_NOTEBOOK_NAMES[language],
        newNotebookText(language),
      );
      if (typeof written !== 'string' || !written) throw new Error('no file was written');
      await readList();
      setOpened({ path: written, root: 'workspace' });
    } catch (error) {
      showErrorToast(t('notebooks.createFailed', { error: errorText(error) }));
    }
  };

  if (opened)
    return (
      <main className="notebooks-screen notebooks-screen--editor">
        <NotebookEditor
          path={opened.path}
          root={opened.root}
          onBack={() => {
            setOpened(null);
            void readList();
          }}
        />
      </main>
    );

  return (
    <main className="catalog notebooks-screen">
      <header className="catalog__head">
        <div>
          <h1>{t('notebooks.title')}</h1>
          <p className="catalog__subtitle">{t('notebooks.description')}</p>
          {runMode.desktopApp && target !== null && (
            <p className="catalog__note notebooks-screen__target">
              {t('notebooks.target')} <code>{target}</code>
            </p>
          )}
        </div>
        <div className="catalog__actions">
          {runMode.desktopApp && labInstalled && (
            <Tooltip label={t('notebooks.openLabTitle')}>
              <Button icon={<ExternalLink />} disabled={labStarting} onClick={() => void openLab()}>
                {t('notebooks.openLab')}
              </Button>
            </Tooltip>
          )}
          <Menu
            align="end"
            onOpenChange={(open) => open && refreshTarget()}
            trigger={
              <Button variant="primary" icon={<Plus />} disabled={!runMode.desktopApp}>
                {t('notebooks.new')}
                <ChevronDown className="notebooks-screen__caret" aria-hidden />
              </Button>
            }
          >
            <MenuItem onSelect={() => void create('python')}>{t('notebooks.python')}</MenuItem>
            <MenuItem onSelect={() => void create('r')}>{t('notebooks.r')}</MenuItem>
          </Menu>
        </div>
      </header>
      {notebooks.length === 0 ? (
        <p className="catalog__empty">
          {runMode.desktopApp ? t('notebooks.emptyDesktop') : t('notebooks.emptyBrowser')}
        </p>
      ) : (
        <ul className="catalog__rows" aria-label={t('notebooks.title')}>
          {notebooks.map((notebook) => (
            <NotebookRow
              key={notebook.path}
              notebook={notebook}
              onOpen={() => setOpened({ path: notebook.path, root: 'base' })}
            />
          ))}
        </ul>
      )}
    </main>
  );
}

function NotebookRow({ notebook, onOpen }: { notebook: NotebookEntry; onOpen: () => void }) {
  const { name, folder } = splitNotebookPath(notebook.path);
  return (
    <li>
      <button type="button" className="catalog__row" onClick={onOpen}>
        <span className="catalog__name">
          <span className="catalog__icon">
            <NotebookPen aria-hidden />
          </span>
          <span className="catalog__title">{name}</span>
          {folder && <span className="catalog__tag notebooks-screen__folder">{folder}</span>}
        </span>
        <span className="catalog__cell notebooks-screen__time">
          {formatDate(notebook.modified * 1000, MODIFIED_FORMAT)}
        </span>
      </button>
    </li>
  );
}
