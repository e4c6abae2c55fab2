import { History } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { Button } from '../../ui/Button/Button';
import { useNavigate } from 'react-router';
import { errorText } from '../../bridge/channel';
import { artifactSnapshotPath } from '../../bridge/commands';
import { lastComponent } from '../../core/fileKinds';
import { folderName, type ArtifactRow, type OpenedVersion, type VersionRow } from './savedResults';
import { SavedVersionList } from './SavedVersionList';
import { useArtifactSearch } from './useArtifactSearch';
import { useRowVersions } from './useRowVersions';

export { SEARCH_DELAY_MS } from './useArtifactSearch';
export type { ArtifactRow, OpenedVersion } from './savedResults';

/** The search over every workspace's saved results, with each row's versions. */
export function SavedResultsSearch({
  scope,
  withVersions,
  onOpenRow,
  onOpenVersion,
}: {
  scope: { scope: string; name: string } | null;
  withVersions: boolean;
  onOpenRow: (row: ArtifactRow) => Promise<string | null>;
  onOpenVersion: (version: OpenedVersion) => void;
}) {
  const { t } = useTranslation('pages');
  const navigate = useNavigate();
  const search = useArtifactSearch(scope?.scope ?? '');
  const rowVersions = useRowVersions(search.setError);
  const { rows, error } = search;

  const type = (text: string) => {
    search.type(text);
    rowVersions.close();
  };

  const openVersion = async (row: ArtifactRow, version: VersionRow) => {
    try {
      const saved = await artifactSnapshotPath(row.workspace, row.path, version.version);
      if (typeof saved !== 'string') return;
      type('');
      onOpenVersion({
        baseRel: saved,
        name: lastComponent(row.path),
        size: version.snapshot?.size ?? 0,
        modified: version.ts,
        version: version.version,
      });
    } catch (failure) {
      search.setError(errorText(failure));
    }
  };

  const placeholder = scope ? t('filesView.searchIn', { name: scope.name }) : t('filesView.search');
  const showResults = search.query.trim() !== '';
  return (
    <div className="files-search">
      <input
        className="files-search__field"
        type="search"
        value={search.query}
        placeholder={placeholder}
        aria-label={placeholder}
        onChange={(event) => type(event.target.value)}
      />
      {showResults && (
        <div className="files-search__results">
          {search.searching && rows.length === 0 && (
            <p className="files-view__hint">{t('filesView.searching')}</p>
          )}
          {error && (
            <div className="files-view__error" role="alert">
              <p>{error}</p>
              <Button size="sm" variant="secondary" onClick={search.retry}>
                {t('common:actions.retry')}
              </Button>
            </div>
          )}
          {!search.searching && !error && rows.length === 0 && (
            <p className="files-view__hint">{t('filesView.noMatch')}</p>
          )}
          <ul className="files-search__list">
            {rows.map((row, index) => {
              const opensConversation = !row.baseRel && !!row.sessionId;
              const disabled = !row.baseRel && !row.sessionId;
              return (
                <li key={`${row.workspace}:${row.path}:${index}`}>
                  <div className="files-search__row">
                    <button
                      type="button"
                      className="files-search__open"
                      disabled={disabled}
                      title={row.workspace}
                      onClick={() => {
                        if (opensConversation) return void navigate(`/live/${row.sessionId}`);
                        void onOpenRow(row).then((failure) => {
                          if (failure) search.setError(failure);
                          else type('');
                        });
                      }}
                    >
                      <span className="files-search__name">{lastComponent(row.path)}</span>
                      <span className="files-search__where">
                        {`${folderName(row.workspace)} / ${row.path} · v${row.version}`}
                      </span>
                    </button>
                    {withVersions && (
                      <button
                        type="button"
                        className="files-search__versions"
                        aria-expanded={rowVersions.openRow === index}
                        onClick={() => rowVersions.toggle(index, row)}
                      >
                        <History aria-hidden="true" />
                        {t('filesView.versions')}
                      </button>
                    )}
                  </div>
                  {rowVersions.openRow === index && (
                    <SavedVersionList
                      row={row}
                      versions={rowVersions.versions}
                      compared={rowVersions.compared}
                      onOpen={(version) => void openVersion(row, version)}
                      onCompare={(version) => void rowVersions.compare(row, version)}
                    />
                  )}
                </li>
              );
            })}
          </ul>
          {rows.length > 0 && rows.length < search.total && (
            <button type="button" className="files-search__more" onClick={search.more}>
              {t('filesView.showMore')}
            </button>
          )}
        </div>
      )}
    </div>
  );
}
