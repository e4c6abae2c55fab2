import { FlaskConical, MessageSquare, Package } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Link, useNavigate } from 'react-router';
import { errorText } from '../../bridge/channel';
import {
  artifactEnvLockfile,
  artifactHistory,
  listProvenance,
  queryRuns,
  readEnvLockfile,
} from '../../bridge/commands';
import { runMode } from '../../bridge/runMode';
import { readRunRow, readVersionRecords } from '../../core/recordShapes';
import {
  reproducePrompt,
  reproduceVersionPrompt,
  type RecordedEnv,
  type RunRow,
  type VersionRecord,
} from '../../core/reproducePrompts';
import { useNarrowLayout } from '../../hooks/useNarrowLayout';
import { formatDate } from '../../i18n/format';
import { usePreferencesStore } from '../../stores/preferences';
import { Button } from '../../ui/Button/Button';
import { CodeView } from '../../viewers/CodeView/CodeView';
import { openConversation } from '../../stores/sessionActions';
import { Spinner } from '../../ui/Spinner/Spinner';
import { Tooltip } from '../../ui/Tooltip/Tooltip';
import './HistoryPanel.css';

export interface HistoryPanelProps {
  path: string;
  language?: string;
  workspace?: string;
}

interface OpenLockfile {
  hash: string;
  text: string | null;
}

export const envLine = (env: RecordedEnv | undefined) =>
  env
    ? [env.python ? `py ${env.python}` : '', env.platform ?? '', env.app ? `app ${env.app}` : '']
        .filter(Boolean)
        .join(' · ')
    : '';

const versionTime = (ts: number) =>
  formatDate(ts * 1000, { month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit' });

/** Every recorded version of one file, newest first, with what produced it. */
export function HistoryPanel({ path, language, workspace }: HistoryPanelProps) {
  const { t } = useTranslation('inspector');
  const [attempt, setAttempt] = useState(0);
  const loadKey = JSON.stringify([path, workspace ?? null, attempt]);
  const [loaded, setLoaded] = useState<{
    key: string;
    records: VersionRecord[];
    error: string | null;
  } | null>(null);
  const [expanded, setExpanded] = useState<number | null>(null);
  const [known, setKnown] = useState<{ key: string; runs: Record<string, RunRow> }>({
    key: loadKey,
    runs: {},
  });
  const [lockfile, setLockfile] = useState<OpenLockfile | null>(null);
  const lockfileWanted = useRef<string | null>(null);
  const records = loaded?.key === loadKey ? loaded.records : null;
  const error = loaded?.key === loadKey ? loaded.error : null;
  const runs = known.key === loadKey ? known.runs : {};

  useEffect(() => {
    let current = true;
    const load = workspace ? artifactHistory(workspace, path) : listProvenance(path);
    void load
      .then((answer) => {
        if (!current) return;
        const newestFirst = readVersionRecords(answer).reverse();
        setLoaded({ key: loadKey, records: newestFirst, error: null });
        setExpanded(newestFirst[0]?.version ?? null);
      })
      .catch((failure: unknown) => {
        if (current) setLoaded({ key: loadKey, records: [], error: errorText(failure) });
      });
    return () => {
      current = false;
    };
  }, [loadKey, path, workspace]);

  const expandedRecord = records?.find((record) => record.version === expanded);
  // The index answers the one run shown, however long the run log has grown.
  const wantedRun = expandedRecord?.runId;
  const wantedKnown = !!wantedRun && !!runs[wantedRun];
  useEffect(() => {
    if (!wantedRun || wantedKnown) return;
    let current = true;
    // The run's details are extra: without them the version shows its run id alone.
    queryRuns({ runId: wantedRun, limit: 1 }).then(
      (page) => {
        const run = readRunRow(page.rows[0]);
        if (current && run)
          setKnown((before) => ({
            key: loadKey,
            runs: { ...(before.key === loadKey ? before.runs : {}), [run.runId]: run },
          }));
      },
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [wantedRun, wantedKnown, loadKey]);

  const toggleLockfile = (hash: string) => {
    if (lockfile?.hash === hash) {
      lockfileWanted.current = null;
      setLockfile(null);
      return;
    }
    lockfileWanted.current = hash;
    setLockfile({ hash, text: null });
    const read = workspace
      ? artifactEnvLockfile(workspace, hash).catch(() => null)
      : readEnvLockfile(hash);
    void read.then((answer) => {
      if (lockfileWanted.current !== hash) return;
      const text = typeof answer === 'string' && answer !== '' ? answer : '';
      setLockfile({ hash, text });
    });
  };

  if (records === null)
    return (
      <div className="history-panel__status" role="status">
        <Spinner />
        <span>{t('provenance.loadingHistory')}</span>
      </div>
    );
  if (error)
    return (
      <div className="history-panel__error" role="alert">
        <p>{error}</p>
        <Button size="sm" variant="secondary" onClick={() => setAttempt((last) => last + 1)}>
          {t('common:actions.retry')}
        </Button>
      </div>
    );
  if (records.length === 0)
    return (
      <p className="history-panel__empty">
        {t('provenance.emptyPrefix')} <code>{path}</code>
        {t('provenance.emptySuffix')}
      </p>
    );
  return (
    <ol className="history-panel" aria-label={t('filePreview.historyAria')}>
      {records.map((record) => (
        <VersionItem
          key={record.version}
          path={path}
          record={record}
          language={language}
          open={record.version === expanded}
          run={record.runId ? runs[record.runId] : undefined}
          lockfile={lockfile}
          onToggle={() => setExpanded(record.version === expanded ? null : record.version)}
          onLockfile={toggleLockfile}
        />
      ))}
    </ol>
  );
}

interface VersionItemProps {
  path: string;
  record: VersionRecord;
  language: string | undefined;
  open: boolean;
  run: RunRow | undefined;
  lockfile: OpenLockfile | null;
  onToggle: () => void;
  onLockfile: (hash: string) => void;
}

function VersionItem({
  path,
  record,
  language,
  open,
  run,
  lockfile,
  onToggle,
  onLockfile,
}: VersionItemProps) {
  const { t } = useTranslation('inspector');
  const navigate = useNavigate();
  const narrow = useNarrowLayout();
  const env = envLine(record.env);
  const packages = record.env?.packages;
  const lockfileOpen = !!packages && lockfile?.hash === packages.hash;
  const canReproduce = record.content !== undefined || !!run;

  const reproduce = () => {
    const prompt = run ? reproducePrompt(run) : reproduceVersionPrompt(path, record);
    usePreferencesStore.getState().setComposerDraft(prompt);
    void navigate(record.sessionId ? `/live/${record.sessionId}` : '/live');
  };
  const openSession = (sessionId: string) =>
    openConversation((to) => void navigate(to), sessionId, {
      wide: !narrow && !runMode.browserMode,
    });

  return (
    <li className="history-panel__version" data-open={open || undefined}>
      <button type="button" className="history-panel__row" aria-expanded={open} onClick={onToggle}>
        <span className="history-panel__chip history-panel__chip--version">v{record.version}</span>
        <span className="history-panel__tool">{record.tool}</span>
        <span className="history-panel__time">{versionTime(record.ts)}</span>
      </button>
      {open && (
        <div className="history-panel__detail">
          <div className="history-panel__chips">
            {record.model && <span className="history-panel__chip">{record.model}</span>}
            {env && (
              <Tooltip label={t('provenance.envTitle')}>
                <span className="history-panel__chip">{env}</span>
              </Tooltip>
            )}
            {packages && (
              <Tooltip label={t('provenance.lockfileTitle')}>
                <button
                  type="button"
                  className="history-panel__chip history-panel__chip--button"
                  aria-pressed={lockfileOpen}
                  onClick={() => onLockfile(packages.hash)}
                >
                  <Package aria-hidden />
                  {t('provenance.packageCount', { count: packages.count })}
                </button>
              </Tooltip>
            )}
            {record.log && <span className="history-panel__log">{record.log.split('\n')[0]}</span>}
            <span className="history-panel__spacer" />
            {canReproduce && (
              <Tooltip
                label={
                  record.runId
                    ? t('provenance.reproduceRunTitle')
                    : t('provenance.reproduceVersionTitle')
                }
              >
                <Button size="sm" icon={<FlaskConical />} onClick={reproduce}>
                  {t('provenance.reproduce')}
                </Button>
              </Tooltip>
            )}
            {record.sessionId && (
              <Tooltip label={t('provenance.openConversationTitle')}>
                <Button
                  size="sm"
                  variant="ghost"
                  icon={<MessageSquare />}
                  onClick={() => openSession(record.sessionId!)}
                >
                  {t('provenance.openConversation')}
                </Button>
              </Tooltip>
            )}
          </div>
          {lockfileOpen && (
            <div className="history-panel__lockfile">
              <div className="history-panel__lockfile-head">
                {t('provenance.pipFreezePrefix')}
                {t('provenance.packageCount', { count: packages.count })}
              </div>
              {lockfile.text === null ? (
                <div className="history-panel__status" role="status">
                  <Spinner />
                  <span>{t('provenance.loadingLockfile')}</span>
                </div>
              ) : (
                <pre className="history-panel__lockfile-text">
                  {lockfile.text || t('provenance.lockfileUnavailable')}
                </pre>
              )}
            </div>
          )}
          <VersionBody record={record} language={language} run={run} />
        </div>
      )}
    </li>
  );
}

function VersionBody({
  record,
  language,
  run,
}: {
  record: VersionRecord;
  language: string | undefined;
  run: RunRow | undefined;
}) {
  const { t } = useTranslation('inspector');
  if (record.content !== undefined)
    return (
      <CodeView
        className="history-panel__code"
        code={record.content}
        {...(language ? { language } : {})}
      />
    );
  if (record.diff) return <DiffView diff={record.diff} />;
  if (record.runId)
    return (
      <p className="history-panel__note">
        {t('provenance.producedByRunPrefix')}{' '}
        <Tooltip label={t('provenance.openRunTitle')}>
          <Link to={`/runs?run=${encodeURIComponent(record.runId)}`} className="history-panel__run">
            {record.runId}
          </Link>
        </Tooltip>
        {run && (
          <>
            {t('provenance.commandSeparator')}
            <code>{run.command}</code>
          </>
        )}
        {t('provenance.producedByRunSuffix')}
      </p>
    );
  return <p className="history-panel__note">{t('provenance.contentNotCaptured')}</p>;
}

const diffTone = (line: string) =>
  line.startsWith('+++') || line.startsWith('---') || line.startsWith('@@')
    ? 'meta'
    : line.startsWith('+')
      ? 'added'
      : line.startsWith('-')
        ? 'removed'
        : 'meta';

export function DiffView({ diff }: { diff: string }) {
  return (
    <pre className="history-panel__diff">
      {diff.split('\n').map((line, index) => (
        <span key={index} data-tone={diffTone(line)}>
          {line}
          {'\n'}
        </span>
      ))}
    </pre>
  );
}
