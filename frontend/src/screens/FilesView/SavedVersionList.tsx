import { GitCompare, MessageSquare, Play } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import type { ArtifactRow, VersionRow } from './savedResults';

/** One saved result's versions: open a kept copy, compare it with the file, go to its run or conversation. */
export function SavedVersionList({
  row,
  versions,
  compared,
  onOpen,
  onCompare,
}: {
  row: ArtifactRow;
  versions: VersionRow[] | null;
  compared: Record<number, boolean>;
  onOpen: (version: VersionRow) => void;
  onCompare: (version: number) => void;
}) {
  const { t } = useTranslation('pages');
  const navigate = useNavigate();
  return (
    <ul className="files-search__version-list">
      {versions === null && <li className="files-view__hint">{t('filesView.searching')}</li>}
      {versions?.map((version) => {
        const saved = !!version.snapshot;
        const label = t('filesView.version', { version: version.version });
        return (
          <li key={version.version} className="files-search__version">
            {saved && row.baseRel ? (
              <button type="button" className="files-search__link" onClick={() => onOpen(version)}>
                {label}
              </button>
            ) : (
              <span>{label}</span>
            )}
            {!saved && (
              <span className="files-view__hint">{` · ${t('filesView.copyUnavailable')}`}</span>
            )}
            <span className="files-search__actions">
              {saved && (
                <button
                  type="button"
                  className="files-search__link"
                  onClick={() => onCompare(version.version)}
                >
                  <GitCompare aria-hidden="true" />
                  {t('filesView.compare')}
                </button>
              )}
              {compared[version.version] !== undefined && (
                <span className="files-search__compared">
                  {compared[version.version] ? t('filesView.identical') : t('filesView.different')}
                </span>
              )}
              {version.runId && (
                <button
                  type="button"
                  className="files-search__link"
                  onClick={() => void navigate(`/runs?run=${encodeURIComponent(version.runId!)}`)}
                >
                  <Play aria-hidden="true" />
                  {t('filesView.runRecipe')}
                </button>
              )}
              {version.sessionId && (
                <button
                  type="button"
                  className="files-search__link"
                  onClick={() => void navigate(`/live/${version.sessionId}`)}
                >
                  <MessageSquare aria-hidden="true" />
                  {t('filesView.originalConversation')}
                </button>
              )}
            </span>
          </li>
        );
      })}
    </ul>
  );
}
