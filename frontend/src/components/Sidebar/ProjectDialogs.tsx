import { Copy, FolderInput } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { lastComponent } from '../../core/layoutGroups';
import { useSessionStore } from '../../stores/session';
import { Button } from '../../ui/Button/Button';
import { Dialog } from '../../ui/Dialog/Dialog';
import type { Go } from '../../stores/shellActions';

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

/** Asks whether a folder outside the base folder is used in place or copied into it. */
export function ImportFolderDialog({
  folder,
  busy,
  onCancel,
  onChoose,
}: {
  folder: string;
  busy: boolean;
  onCancel: () => void;
  onChoose: (mode: 'copy' | 'in-place') => void;
}) {
  const { t } = useTranslation('nav');
  const { t: tc } = useTranslation();
  return (
    <Dialog
      open
      onOpenChange={(next) => {
        if (!next) onCancel();
      }}
      title={t('projectList.importDialog.title')}
      description={t('projectList.importDialog.text', { name: lastComponent(folder) })}
      closeLabel={tc('actions.cancel')}
      actions={
        <Button disabled={busy} onClick={onCancel}>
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
            disabled={busy}
            onClick={() => onChoose(mode)}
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
}
