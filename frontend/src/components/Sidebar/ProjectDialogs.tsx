import { Copy, FolderInput } from 'lucide-react';
import { useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { pickFolder, workspaceBase } from '../../bridge/commands';
import { lastComponent } from '../../core/layoutGroups';
import { isInsideFolder } from '../../core/sidebarModel';
import { projectEntry } from '../../hooks/useProjects';
import { useSessionStore } from '../../stores/session';
import { Button } from '../Button/Button';
import { Dialog } from '../Dialog/Dialog';
import type { Go } from '../AppShell/shellActions';
import { newConversationInProject } from './projectActions';

/** "Name project": creates a project and goes to it. */
export function NameProjectDialog({
  open,
  onClose,
  go,
}: {
  open: boolean;
  onClose: () => void;
  go: Go;
}) {
  const { t } = useTranslation('nav');
  const { t: tc } = useTranslation();
  const [name, setName] = useState(() => t('projectList.nameDialog.default'));
  const [busy, setBusy] = useState(false);

  const submit = async () => {
    if (busy) return;
    const trimmed = name.trim();
    if (!trimmed) {
      onClose();
      return;
    }
    setBusy(true);
    const made = await useSessionStore.getState().createProject(trimmed);
    setBusy(false);
    onClose();
    if (made) go('/live');
  };

  return (
    <Dialog
      open={open}
      onOpenChange={(next) => {
        if (!next && !busy) onClose();
      }}
      title={t('projectList.nameDialog.title')}
      description={t('projectList.nameDialog.subtitle')}
      closeLabel={tc('actions.cancel')}
      actions={
        <>
          <Button disabled={busy} onClick={onClose}>
            {tc('actions.cancel')}
          </Button>
          <Button
            variant="primary"
            disabled={busy || name.trim() === ''}
            onClick={() => void submit()}
          >
            {tc('actions.save')}
          </Button>
        </>
      }
    >
      <input
        className="project-name-field"
        data-busy={busy || undefined}
        aria-label={t('projectList.nameDialog.placeholder')}
        placeholder={t('projectList.nameDialog.placeholder')}
        value={name}
        disabled={busy}
        onFocus={(event) => event.currentTarget.select()}
        onChange={(event) => setName(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter') {
            event.preventDefault();
            void submit();
          }
        }}
      />
    </Dialog>
  );
}

/** "Use an existing folder": in place without asking inside the base folder, else asks how. */
export function useImportFolder(go: Go, narrow: boolean) {
  const { t } = useTranslation('nav');
  const { t: tc } = useTranslation();
  const [asking, setAsking] = useState<string | null>(null);
  const busy = useRef(false);
  const [busyShown, setBusyShown] = useState(false);

  const run = async (path: string, mode: 'copy' | 'in-place') => {
    busy.current = true;
    setBusyShown(true);
    try {
      const project = projectEntry(await useSessionStore.getState().importProject(path, mode));
      setAsking(null);
      if (project) await newConversationInProject(go, narrow, project);
    } finally {
      busy.current = false;
      setBusyShown(false);
    }
  };

  const start = async () => {
    if (busy.current) return;
    busy.current = true;
    let path: string | null;
    let base: string | null;
    try {
      path = await pickFolder();
      base = path ? await workspaceBase() : null;
    } catch {
      path = null;
      base = null;
    } finally {
      busy.current = false;
    }
    if (!path) return;
    if (base && isInsideFolder(path, base)) await run(path, 'in-place');
    else setAsking(path);
  };

  const dialog = (
    <Dialog
      open={asking !== null}
      onOpenChange={(next) => {
        if (!next && !busy.current) setAsking(null);
      }}
      title={t('projectList.importDialog.title')}
      description={t('projectList.importDialog.text', {
        name: asking ? lastComponent(asking) : '',
      })}
      closeLabel={tc('actions.cancel')}
      actions={
        <Button disabled={busyShown} onClick={() => setAsking(null)}>
          {tc('actions.cancel')}
        </Button>
      }
    >
      <div className="import-choices">
        {(['in-place', 'copy'] as const).map((mode) => (
          <button
            key={mode}
            type="button"
            className="import-choice"
            disabled={busyShown}
            onClick={() => asking && void run(asking, mode)}
          >
            {mode === 'in-place' ? <FolderInput aria-hidden /> : <Copy aria-hidden />}
            <span className="import-choice__title">
              {t(`projectList.importDialog.${mode === 'copy' ? 'copy' : 'inPlace'}`)}
            </span>
            <span className="import-choice__text">
              {t(`projectList.importDialog.${mode === 'copy' ? 'copyHint' : 'inPlaceHint'}`)}
            </span>
          </button>
        ))}
      </div>
    </Dialog>
  );

  return { start, dialog };
}
