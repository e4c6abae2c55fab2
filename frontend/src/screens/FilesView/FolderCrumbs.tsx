import { ChevronRight, X } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { IconButton } from '../../ui/IconButton/IconButton';
import { Tooltip } from '../../ui/Tooltip/Tooltip';

/** The path from the base folder to the one shown, each step a way back to it. */
export function FolderCrumbs({
  base,
  baseName,
  folder,
  onGo,
  onClose,
}: {
  base: string | null;
  baseName: string;
  folder: string;
  onGo: (folder: string) => void;
  onClose?: () => void;
}) {
  const { t } = useTranslation('pages');
  const segments = folder === '' ? [] : folder.split('/');
  return (
    <nav className="files-view__crumbs" aria-label={t('filesView.location')}>
      <Tooltip label={base ?? baseName}>
        <button type="button" className="files-view__crumb" onClick={() => onGo('')}>
          {baseName}
        </button>
      </Tooltip>
      {segments.map((segment, index) => (
        <span key={index} className="files-view__crumb-step">
          <ChevronRight aria-hidden="true" />
          <button
            type="button"
            className="files-view__crumb"
            aria-current={index === segments.length - 1 ? 'location' : undefined}
            onClick={() => onGo(segments.slice(0, index + 1).join('/'))}
          >
            {segment}
          </button>
        </span>
      ))}
      {onClose && (
        <IconButton
          size="sm"
          className="files-view__close"
          label={t('filesView.closeFiles')}
          icon={<X />}
          onClick={onClose}
        />
      )}
    </nav>
  );
}
