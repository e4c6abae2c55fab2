import { Check, Pencil, RotateCcw, Save, TriangleAlert, Undo2 } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { Button } from '../../ui/Button/Button';
import { IconButton } from '../../ui/IconButton/IconButton';
import { Tooltip } from '../../ui/Tooltip/Tooltip';
import type { useDraftSaver } from './useDraftSaver';

/** Edit, save and discard, or with autosave the saved state; and a reload when the disk changed. */
export function EditingControls({
  autosave,
  draft,
  text,
  onEdit,
  onSave,
  onStop,
  onReload,
}: {
  autosave: boolean;
  draft: ReturnType<typeof useDraftSaver>['state'];
  text: string | null;
  onEdit: () => void;
  onSave: () => void;
  onStop: () => void;
  onReload: () => void;
}) {
  const { t } = useTranslation('inspector');
  const changed = draft.draft !== null && draft.draft !== text;
  const reload = draft.changedOnDisk && (
    <Tooltip label={t('filePreview.changedOnDiskTitle')}>
      <Button
        size="sm"
        variant="secondary"
        className="file-preview__warning"
        icon={<TriangleAlert />}
        onClick={onReload}
      >
        {t('filePreview.changedOnDisk')}
      </Button>
    </Tooltip>
  );
  if (autosave) {
    const status = draft.saving ? 'saving' : changed ? 'unsaved' : 'saved';
    return (
      <>
        {reload}
        {!draft.changedOnDisk && (
          <Tooltip label={t(`filePreview.${status}`)}>
            <span
              className="file-preview__status"
              data-status={status}
              role="status"
              aria-label={t(`filePreview.${status}`)}
            />
          </Tooltip>
        )}
      </>
    );
  }
  if (draft.draft === null)
    return (
      <IconButton
        size="sm"
        label={t('filePreview.editTitle')}
        aria-label={t('filePreview.editAria')}
        icon={<Pencil />}
        onClick={onEdit}
      />
    );
  return (
    <>
      {reload}
      <Button
        size="sm"
        variant="primary"
        icon={draft.saving ? <RotateCcw /> : <Save />}
        disabled={!changed || draft.saving}
        onClick={onSave}
      >
        {draft.saving ? t('filePreview.saving') : t('filePreview.save')}
      </Button>
      <Button size="sm" variant="ghost" icon={changed ? <Undo2 /> : <Check />} onClick={onStop}>
        {changed ? t('filePreview.discard') : t('filePreview.doneEditing')}
      </Button>
    </>
  );
}
