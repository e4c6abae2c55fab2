// An attached file in the composer; hovering or focusing it shows a preview, loaded once.
import { FileText, Loader2, X } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { formatSize, loadChipPreview, type ChipPreview } from './chipPreview';

export function FileChip({ name, onRemove }: { name: string; onRemove: () => void }) {
  const { t } = useTranslation('session');
  const [preview, setPreview] = useState<ChipPreview | null>(null);
  const [loading, setLoading] = useState(false);
  const [shown, setShown] = useState(false);
  const [dimensions, setDimensions] = useState<string | null>(null);

  const show = () => {
    setShown(true);
    if (preview || loading) return;
    setLoading(true);
    void loadChipPreview(name).then((loaded) => {
      setPreview(loaded);
      setLoading(false);
    });
  };

  return (
    <span
      className="composer__chip composer__file-chip"
      tabIndex={0}
      onMouseEnter={show}
      onMouseLeave={() => setShown(false)}
      onFocus={show}
      onBlur={(event) => {
        if (!event.currentTarget.contains(event.relatedTarget)) setShown(false);
      }}
    >
      <FileText />
      <span className="composer__chip-name">{name}</span>
      <button type="button" aria-label={t('composer.file.removeAria', { name })} onClick={onRemove}>
        <X />
      </button>
      {shown && (
        <span className="composer__file-preview" role="tooltip" data-find-skip>
          {loading && <Loader2 className="spin" />}
          {preview?.kind === 'image' && (
            <>
              <img
                src={preview.url}
                alt={name}
                onLoad={(event) =>
                  setDimensions(
                    `${event.currentTarget.naturalWidth} × ${event.currentTarget.naturalHeight}`,
                  )
                }
              />
              {dimensions && <span className="composer__file-preview-meta">{dimensions}</span>}
            </>
          )}
          {preview?.kind === 'text' && (
            <>
              <pre>{preview.head}</pre>
              <span className="composer__file-preview-meta">
                {t('composer.file.preview.lines', { count: preview.lines })} ·{' '}
                {formatSize(preview.size)}
              </span>
            </>
          )}
          {preview?.kind === 'empty' && (
            <span className="composer__file-preview-note">{t('composer.file.preview.empty')}</span>
          )}
          {preview?.kind === 'none' && (
            <>
              <span className="composer__file-preview-note">{t('composer.file.preview.none')}</span>
              <span className="composer__file-preview-path">{preview.path}</span>
            </>
          )}
          {preview?.kind === 'unreadable' && (
            <span className="composer__file-preview-note">
              {t('composer.file.preview.unreadable', { reason: preview.reason })}
            </span>
          )}
        </span>
      )}
    </span>
  );
}
