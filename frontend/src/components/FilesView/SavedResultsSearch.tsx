import { History, Play, MessageSquare, GitCompare } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '../Button/Button';
import { useNavigate } from 'react-router';
import { errorText } from '../../bridge/channel';
import {
  artifactCompare,
  artifactSnapshotPath,
  artifactVersions,
  queryArtifacts,
} from '../../bridge/commands';
import { lastComponent } from '../../core/fileKinds';

export const SEARCH_DELAY_MS = 220;
const PAGE = 50;

export interface ArtifactRow {
  workspace: string;
  path: string;
  baseRel?: string | null;
  version: number;
  sessionId?: string | null;
  runId?: string | null;
}

interface VersionRow {
  version: number;
  ts: number;
  snapshot?: { size?: number } | null;
  runId?: string | null;
  sessionId?: string | null;
}

export interface OpenedVersion {
  baseRel: string;
  name: string;
  size: number;
  modified: number;
  version: number;
}

const rowsOf = (page: unknown): { rows: ArtifactRow[]; total: number } => {
  const value = (page ?? {}) as { rows?: unknown; total?: unknown };
  const rows = Array.isArray(value.rows) ? (value.rows as ArtifactRow[]) : [];
  return { rows, total: typeof value.total === 'number' ? value.total : rows.length };
};

const folderName = (path: string) => lastComponent(path.replace(/[/\\]+$/, ''));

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
  const [query, setQuery] = useState('');
  const [rows, setRows] = useState<ArtifactRow[]>([]);
  const [total, setTotal] = useState(0);
  const [searching, setSearching] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [openRow, setOpenRow] = useState<number | null>(null);
  const [versions, setVersions] = useState<VersionRow[] | null>(null);
  const [compared, setCompared] = useState<Record<number, boolean>>({});
  const [attempt, setAttempt] = useState(0);
  const asked = useRef({ query: '', scope: '' });
  const scopeText = scope?.scope ?? '';

  useEffect(() => {
    const search = query.trim();
    asked.current = { query: search, scope: scopeText };
    if (search === '') return;
    const timer = setTimeout(() => {
      setSearching(true);
      queryArtifacts({ search, offset: 0, limit: PAGE, scope: scopeText || null })
        .then((page) => {
          if (asked.current.query !== search || asked.current.scope !== scopeText) return;
          const answer = rowsOf(page);
          setRows(answer.rows);
          setTotal(answer.total);
        })
        .catch((failure: unknown) => setError(errorText(failure)))
        .finally(() => setSearching(false));
    }, SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [query, scopeText, attempt]);

  const type = (text: string) => {
    setQuery(text);
    setSearching(text.trim() !== '');
    setRows([]);
    setTotal(0);
    setError(null);
    setOpenRow(null);
  };

  const more = () => {
    const search = query.trim();
    queryArtifacts({ search, offset: rows.length, limit: PAGE, scope: scopeText || null })
      .then((page) => {
        if (asked.current.query !== search || asked.current.scope !== scopeText) return;
        setRows((shown) => [...shown, ...rowsOf(page).rows]);
      })
      .catch((failure: unknown) => setError(errorText(failure)));
  };

  const toggleVersions = (index: number, row: ArtifactRow) => {
    if (openRow === index) return setOpenRow(null);
    setOpenRow(index);
    setVersions(null);
    setCompared({});
    artifactVersions(row.workspace, row.path)
      .then((listed) => setVersions(listed as VersionRow[]))
      .catch((failure: unknown) => {
        setVersions([]);
        setError(errorText(failure));
      });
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
      setError(errorText(failure));
    }
  };

  const compare = async (row: ArtifactRow, version: number) => {
    try {
      const same = await artifactCompare(row.workspace, row.path, version);
      setCompared((shown) => ({ ...shown, [version]: same === true }));
    } catch (failure) {
      setError(errorText(failure));
    }
  };

  const placeholder = scope ? t('filesView.searchIn', { name: scope.name }) : t('filesView.search');
  const showResults = query.trim() !== '';
  return (
    <div className="files-search">
      <input
        className="files-search__field"
        type="search"
        value={query}
        placeholder={placeholder}
        aria-label={placeholder}
        onChange={(event) => type(event.target.value)}
      />
      {showResults && (
        <div className="files-search__results">
          {searching && rows.length === 0 && (
            <p className="files-view__hint">{t('filesView.searching')}</p>
          )}
          {error && (
            <div className="files-view__error" role="alert">
              <p>{error}</p>
              <Button
                size="sm"
                variant="secondary"
                onClick={() => {
                  setError(null);
                  setAttempt((last) => last + 1);
                }}
              >
                {t('common:actions.retry')}
              </Button>
            </div>
          )}
          {!searching && !error && rows.length === 0 && (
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
                          if (failure) setError(failure);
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
                        aria-expanded={openRow === index}
                        onClick={() => toggleVersions(index, row)}
                      >
                        <History aria-hidden="true" />
                        {t('filesView.versions')}
                      </button>
                    )}
                  </div>
                  {openRow === index && (
                    <ul className="files-search__version-list">
                      {versions === null && (
                        <li className="files-view__hint">{t('filesView.searching')}</li>
                      )}
                      {versions?.map((version) => {
                        const saved = !!version.snapshot;
                        const label = t('filesView.version', { version: version.version });
                        return (
                          <li key={version.version} className="files-search__version">
                            {saved && row.baseRel ? (
                              <button
                                type="button"
                                className="files-search__link"
                                onClick={() => void openVersion(row, version)}
                              >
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
                                  onClick={() => void compare(row, version.version)}
                                >
                                  <GitCompare aria-hidden="true" />
                                  {t('filesView.compare')}
                                </button>
                              )}
                              {compared[version.version] !== undefined && (
                                <span className="files-search__compared">
                                  {compared[version.version]
                                    ? t('filesView.identical')
                                    : t('filesView.different')}
                                </span>
                              )}
                              {version.runId && (
                                <button
                                  type="button"
                                  className="files-search__link"
                                  onClick={() =>
                                    void navigate(`/runs?run=${encodeURIComponent(version.runId!)}`)
                                  }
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
                  )}
                </li>
              );
            })}
          </ul>
          {rows.length > 0 && rows.length < total && (
            <button type="button" className="files-search__more" onClick={more}>
              {t('filesView.showMore')}
            </button>
          )}
        </div>
      )}
    </div>
  );
}
