import {
  Check,
  ChevronRight,
  Copy,
  FileText,
  FlaskConical,
  MessageSquare,
  Search,
  Terminal,
} from 'lucide-react';
import { Fragment, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate, useSearchParams } from 'react-router';
import { errorText } from '../../bridge/channel';
import type { JsonObject } from '../../bridge/commandArgs.generated';
import { openPath, queryRuns, readRunLog } from '../../bridge/commands';
import { runMode } from '../../bridge/runMode';
import { sizeText } from '../../core/filesBrowsing';
import { readRunRows } from '../../core/recordShapes';
import {
  isRemoteSurface,
  reproducePrompt,
  type RunFile,
  type RunRow,
} from '../../core/reproducePrompts';
import {
  dayHeading,
  dayKey,
  durationText,
  startedText,
  type SinceWindow,
} from '../../core/runsFormat';
import { useNarrowLayout } from '../../hooks/useNarrowLayout';
import { formatDate } from '../../i18n/format';
import { usePreferencesStore } from '../../stores/preferences';
import { showErrorToast } from '../../stores/toasts';
import { Button } from '../Button/Button';
import { openConversation } from '../Sidebar/sessionActions';
import { Spinner } from '../Spinner/Spinner';
import { Tooltip } from '../Tooltip/Tooltip';
import { envLine } from '../HistoryPanel/HistoryPanel';
import {
  facetCount,
  filtersActive,
  NO_FILTERS,
  PAGE_SIZE,
  readCursor,
  readFacets,
  remoteFacets,
  runsQuery,
  type Cursor,
  type FacetCount,
  type RunFilters,
} from './runsQuery';
import './Runs.css';

const SEARCH_DELAY_MS = 220;
const COPIED_MS = 1500;
const WINDOWS: SinceWindow[] = ['24h', '7d', '30d'];

interface ListState {
  /** The filters and scope the rows answer; the list is loading while they differ. */
  key: string;
  query: JsonObject;
  rows: RunRow[];
  statusFacets: FacetCount[];
  surfaceFacets: FacetCount[];
  next: Cursor | null;
  /** Why the query failed; a failed query is not an empty list. */
  error: string | null;
}

/** Runs newest first, grouped by day; with a conversation id, only that conversation's runs. */
export function RunsList({ sessionId }: { sessionId?: string }) {
  const { t } = useTranslation('runs');
  const [params, setParams] = useSearchParams();
  const runId = sessionId ? null : params.get('run');
  const [filters, setFilters] = useState<RunFilters>(NO_FILTERS);
  const [typed, setTyped] = useState('');
  const [list, setList] = useState<ListState>({
    key: '',
    query: {},
    rows: [],
    statusFacets: [],
    surfaceFacets: [],
    next: null,
    error: null,
  });
  const [attempt, setAttempt] = useState(0);
  const [openRun, setOpenRun] = useState<string | null>(null);
  const [loadingMore, setLoadingMore] = useState(false);
  const sentinel = useRef<HTMLDivElement>(null);
  const generation = useRef(0);

  useEffect(() => {
    const timer = setTimeout(
      () => setFilters((current) => ({ ...current, search: typed.trim() })),
      SEARCH_DELAY_MS,
    );
    return () => clearTimeout(timer);
  }, [typed]);

  const listKey = JSON.stringify([filters, sessionId ?? null, runId, attempt]);
  useEffect(() => {
    const mine = ++generation.current;
    const query = runsQuery(filters, { sessionId, runId }, Date.now());
    queryRuns(query).then(
      (page) => {
        if (generation.current !== mine) return;
        const rows = readRunRows(page.rows);
        setList({
          key: listKey,
          query,
          rows,
          statusFacets: readFacets(page.facets?.status),
          surfaceFacets: readFacets(page.facets?.surface),
          next: readCursor((page as { next?: unknown }).next),
          error: null,
        });
        setOpenRun(rows.find((row) => row.runId === runId)?.runId ?? rows[0]?.runId ?? null);
      },
      (error: unknown) => {
        if (generation.current !== mine) return;
        setList((current) => ({
          ...current,
          key: listKey,
          query,
          next: null,
          error: errorText(error),
        }));
      },
    );
    // The key says what the filters and scope are made of.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [listKey]);

  const status = list.key !== listKey ? 'loading' : list.error !== null ? 'failed' : 'ready';
  const { next, query } = list;
  useEffect(() => {
    const element = sentinel.current;
    if (!element || status !== 'ready' || !next || loadingMore) return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (!entries.some((entry) => entry.isIntersecting)) return;
        observer.disconnect();
        const mine = generation.current;
        setLoadingMore(true);
        void queryRuns({ ...query, beforeTs: next.ts, beforeRowid: next.rowid, limit: PAGE_SIZE })
          .then((page) => {
            if (generation.current !== mine) return;
            setList((current) => ({
              ...current,
              rows: [...current.rows, ...readRunRows(page.rows)],
              next: readCursor((page as { next?: unknown }).next),
            }));
          })
          .catch((error: unknown) => showErrorToast(errorText(error)))
          .finally(() => setLoadingMore(false));
      },
      { rootMargin: '300px' },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [status, next, query, loadingMore]);

  const active = filtersActive(filters, runId);
  const toggle = <K extends keyof RunFilters>(key: K, value: RunFilters[K]) =>
    setFilters((current) => ({ ...current, [key]: current[key] === value ? null : value }));
  const clear = () => {
    setTyped('');
    setFilters(NO_FILTERS);
    if (runId) setParams({}, { replace: true });
  };

  const showToolbar = list.rows.length > 0 || active;
  return (
    <div className="runs-list">
      {showToolbar && (
        <div className="runs-list__toolbar">
          <label className="runs-list__search">
            <Search aria-hidden />
            <input
              type="search"
              value={typed}
              placeholder={t('toolbar.search')}
              aria-label={t('toolbar.search')}
              onChange={(event) => setTyped(event.target.value)}
            />
          </label>
          <div className="runs-list__chips">
            {(['ok', 'failed'] as const).map((value) => (
              <button
                key={value}
                type="button"
                className="runs-list__chip"
                data-status={value}
                aria-pressed={filters.status === value}
                onClick={() => toggle('status', value)}
              >
                {t(`toolbar.${value}`)}
                <span className="runs-list__count">{facetCount(list.statusFacets, value)}</span>
              </button>
            ))}
            {remoteFacets(list.surfaceFacets).map((facet) => (
              <button
                key={facet.value}
                type="button"
                className="runs-list__chip"
                aria-pressed={filters.surface === facet.value}
                onClick={() => toggle('surface', facet.value)}
              >
                {facet.value.toUpperCase()}
                <span className="runs-list__count">{facet.count}</span>
              </button>
            ))}
          </div>
          <div className="runs-list__segments" role="group" aria-label={t('toolbar.window')}>
            <button
              type="button"
              aria-pressed={filters.since === null}
              onClick={() => setFilters((current) => ({ ...current, since: null }))}
            >
              {t('toolbar.anytime')}
            </button>
            {WINDOWS.map((window) => (
              <button
                key={window}
                type="button"
                aria-pressed={filters.since === window}
                onClick={() => toggle('since', window)}
              >
                {t(`toolbar.windows.${window}`)}
              </button>
            ))}
          </div>
          {active && (
            <Button size="sm" variant="ghost" onClick={clear}>
              {t('toolbar.clear')}
            </Button>
          )}
        </div>
      )}
      {status === 'loading' ? (
        <div className="runs-list__status" role="status">
          <Spinner />
          {t('states.loading')}
        </div>
      ) : status === 'failed' ? (
        <div className="runs-list__status" role="alert">
          <p>{list.error}</p>
          <Button size="sm" variant="secondary" onClick={() => setAttempt((last) => last + 1)}>
            {t('common:actions.retry')}
          </Button>
        </div>
      ) : list.rows.length === 0 ? (
        active ? (
          <p className="runs-list__status">{t('states.noMatch')}</p>
        ) : (
          <div className="runs-list__empty">
            <Terminal aria-hidden />
            <h2>{t('states.emptyTitle')}</h2>
            <p>
              {t('states.emptyPrefix')}
              <code>python train.py</code>
              {t('states.emptySuffix')}
            </p>
          </div>
        )
      ) : (
        <RunGroups
          rows={list.rows}
          openRun={openRun}
          onToggle={(id) => setOpenRun((current) => (current === id ? null : id))}
        />
      )}
      <div ref={sentinel} className="runs-list__sentinel" />
      {loadingMore && (
        <div className="runs-list__status" role="status">
          <Spinner />
          {t('states.loadingMore')}
        </div>
      )}
    </div>
  );
}

function RunGroups({
  rows,
  openRun,
  onToggle,
}: {
  rows: RunRow[];
  openRun: string | null;
  onToggle: (runId: string) => void;
}) {
  const { t } = useTranslation('runs');
  const [now] = useState(Date.now);
  const [openLog, setOpenLog] = useState<string | null>(null);
  return (
    <div className="runs-list__groups">
      {rows.map((run, index) => {
        const heading = index === 0 || dayKey(rows[index - 1]!.ts) !== dayKey(run.ts);
        return (
          <Fragment key={run.runId}>
            {heading && (
              <h3 className="runs-list__day">{dayHeading(run.ts, now, t, formatDate)}</h3>
            )}
            <RunItem
              run={run}
              now={now}
              open={openRun === run.runId}
              logOpen={openLog === run.runId}
              onToggle={() => onToggle(run.runId)}
              onLog={() => setOpenLog((current) => (current === run.runId ? null : run.runId))}
            />
          </Fragment>
        );
      })}
    </div>
  );
}

interface RunItemProps {
  run: RunRow;
  now: number;
  open: boolean;
  logOpen: boolean;
  onToggle: () => void;
  onLog: () => void;
}

function RunItem({ run, now, open, logOpen, onToggle, onLog }: RunItemProps) {
  const { t } = useTranslation('runs');
  const remote = run.surface && run.surface !== 'local' ? run.surface : null;
  return (
    <div className="runs-list__run" data-open={open || undefined} data-status={run.status}>
      <button type="button" className="runs-list__row" aria-expanded={open} onClick={onToggle}>
        <ChevronRight className="runs-list__chevron" aria-hidden />
        <Tooltip label={run.status === 'ok' ? t('row.succeeded') : t('row.failed')}>
          <span className="runs-list__dot" data-status={run.status} />
        </Tooltip>
        <code className="runs-list__command">{run.command}</code>
        {remote && <span className="runs-list__surface">{remote.toUpperCase()}</span>}
        {run.wallMs !== undefined && (
          <span className="runs-list__meta">{durationText(run.wallMs, t)}</span>
        )}
        <Tooltip label={formatDate(run.ts * 1000, { dateStyle: 'full', timeStyle: 'medium' })}>
          <span className="runs-list__meta">{startedText(run.ts, now, t, formatDate)}</span>
        </Tooltip>
      </button>
      {open && <RunDetail run={run} logOpen={logOpen} onLog={onLog} />}
    </div>
  );
}

function hardwareText(run: RunRow): string {
  const hardware = run.env?.hardware;
  if (!hardware) return '';
  if (hardware.gpu?.length) return hardware.gpu.join(', ');
  return [hardware.cpu, hardware.accelerator].filter(Boolean).join(' · ');
}

function RunDetail({ run, logOpen, onLog }: { run: RunRow; logOpen: boolean; onLog: () => void }) {
  const { t } = useTranslation('runs');
  const navigate = useNavigate();
  const narrow = useNarrowLayout();
  const [copied, setCopied] = useState(false);
  const env = envLine(run.env);
  const hardware = hardwareText(run);

  const reproduce = () => {
    usePreferencesStore.getState().setComposerDraft(reproducePrompt(run));
    void navigate(run.sessionId ? `/live/${run.sessionId}` : '/live');
  };
  const copy = () => {
    void navigator.clipboard
      ?.writeText(run.command)
      .then(() => {
        setCopied(true);
        setTimeout(() => setCopied(false), COPIED_MS);
      })
      .catch((error: unknown) => showErrorToast(errorText(error)));
  };
  const where = run.surface === 'hpc' ? t('detail.hpc') : (run.surface ?? '');

  return (
    <div className="runs-list__detail">
      <div className="runs-list__chips">
        {env && <span className="runs-list__tag">{env}</span>}
        {hardware && (
          <Tooltip label={t('detail.hardwareTitle')}>
            <span className="runs-list__tag">{hardware}</span>
          </Tooltip>
        )}
        {run.env?.packages && (
          <span className="runs-list__tag">
            {t('detail.packageCount', { count: run.env.packages.count })}
          </span>
        )}
        {run.remoteHardware && (
          <Tooltip label={t('detail.remoteHardwareTitle')}>
            <span className="runs-list__tag">{run.remoteHardware}</span>
          </Tooltip>
        )}
        {run.host && (
          <Tooltip label={t('detail.hostTitle')}>
            <span className="runs-list__tag">
              {run.host}
              {run.jobId ? ` · ${t('detail.job')} ${run.jobId}` : ''}
            </span>
          </Tooltip>
        )}
      </div>
      <div className="runs-list__actions">
        <Tooltip label={t('detail.reproduceTitle')}>
          <Button size="sm" variant="primary" icon={<FlaskConical />} onClick={reproduce}>
            {t('detail.reproduce')}
          </Button>
        </Tooltip>
        {run.logHash && (
          <Tooltip label={t('detail.logTitle')}>
            <Button size="sm" icon={<FileText />} aria-pressed={logOpen} onClick={onLog}>
              {t('detail.log')}
            </Button>
          </Tooltip>
        )}
        {run.sessionId && (
          <Tooltip label={t('detail.openConversationTitle')}>
            <Button
              size="sm"
              icon={<MessageSquare />}
              onClick={() =>
                openConversation((to) => void navigate(to), run.sessionId!, {
                  wide: !narrow && !runMode.browserMode,
                })
              }
            >
              {t('detail.openConversation')}
            </Button>
          </Tooltip>
        )}
        <Tooltip label={t('detail.copyTitle')}>
          <Button size="sm" variant="ghost" icon={copied ? <Check /> : <Copy />} onClick={copy}>
            {copied ? t('detail.copied') : t('detail.copy')}
          </Button>
        </Tooltip>
      </div>
      <FileList title={t('detail.code')} files={run.code} opens={false} />
      <FileList title={t('detail.inputs')} files={run.inputs} opens />
      <FileList title={t('detail.outputs')} files={run.outputs} opens />
      {isRemoteSurface(run.surface) && run.outputs.length === 0 && (
        <p className="runs-list__note">{t('detail.offMachine', { surface: where })}</p>
      )}
      {logOpen && run.logHash && <RunLog hash={run.logHash} />}
    </div>
  );
}

function FileList({ title, files, opens }: { title: string; files: RunFile[]; opens: boolean }) {
  const { t } = useTranslation('runs');
  if (files.length === 0) return null;
  return (
    <div className="runs-list__files">
      <h4>{title}</h4>
      <ul>
        {files.map((file) => (
          <li key={file.path}>
            {opens ? (
              <Tooltip label={t('detail.openFileTitle')}>
                <button
                  type="button"
                  className="runs-list__file"
                  onClick={() =>
                    void openPath(file.path, 'workspace').catch((error: unknown) =>
                      showErrorToast(errorText(error)),
                    )
                  }
                >
                  {file.path}
                </button>
              </Tooltip>
            ) : (
              <span className="runs-list__file">{file.path}</span>
            )}
            {file.size !== undefined && (
              <span className="runs-list__size">{sizeText(file.size)}</span>
            )}
          </li>
        ))}
      </ul>
    </div>
  );
}

function RunLog({ hash }: { hash: string }) {
  const { t } = useTranslation('runs');
  const [text, setText] = useState<{ hash: string; value: string } | null>(null);
  useEffect(() => {
    let current = true;
    void readRunLog(hash).then((answer) => {
      if (current) setText({ hash, value: typeof answer === 'string' ? answer : '' });
    });
    return () => {
      current = false;
    };
  }, [hash]);
  const shown = text?.hash === hash ? text.value : null;
  return (
    <div className="runs-list__log">
      <div className="runs-list__log-head">{t('detail.logHeading')}</div>
      <pre>{shown === null ? t('detail.loadingLog') : shown || t('detail.logUnavailable')}</pre>
    </div>
  );
}
