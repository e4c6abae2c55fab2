import './HistoryScreen.css';
import { Download, Search } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { SessionSummary } from '../../core/agentRecords';
import { errorText } from '../../bridge/channel';
import { pickFolder, writeExportFile } from '../../bridge/commands';
import { runMode } from '../../bridge/runMode';
import { exportConversations, EXPORT_PAGE } from '../../core/conversationExport';
import { createHistoryLoader, emptyHistory, type HistoryState } from '../../core/historyList';
import { groupByTime, sessionTime } from '../../core/sidebarModel';
import { useNarrowLayout } from '../../hooks/useNarrowLayout';
import { i18n } from '../../i18n';
import { confirmAction } from '../../stores/confirm';
import { useSessionStore } from '../../stores/session';
import { showErrorToast, showSuccessToast } from '../../stores/toasts';
import { Button } from '../../ui/Button/Button';
import { Spinner } from '../../ui/Spinner/Spinner';
import { ConnectionStatusRow } from '../../components/Sidebar/ConnectionStatusRow';
import { historyClient } from '../../stores/historyClient';
import { HistoryRow } from './HistoryRow';

const SEARCH_DELAY_MS = 200;

/** The list and its loader; rows change the list in place as their actions succeed. */
function listLoader(show: (list: HistoryState) => void) {
  let list = emptyHistory();
  const set = (next: HistoryState) => {
    list = next;
    show(next);
  };
  const loader = createHistoryLoader({
    query: (query) => {
      const client = historyClient();
      if (!client) return Promise.reject(new Error(i18n.t('nav:connection.unavailable')));
      return client.querySessions(query);
    },
    get: () => list,
    set,
    onError: (error) => showErrorToast(errorText(error)),
  });
  return {
    ...loader,
    change: (change: (sessions: SessionSummary[]) => SessionSummary[]) =>
      set({ ...list, sessions: change(list.sessions) }),
  };
}

/** Every conversation the agent server holds, page by page, with search and export. */
export function HistoryScreen() {
  const { t } = useTranslation('nav');
  const connection = useSessionStore((state) => state.status);
  const readOnly = useSessionStore((state) => state.webReadOnly);
  const narrow = useNarrowLayout();
  const [typed, setTyped] = useState('');
  const [search, setSearch] = useState('');
  const [archived, setArchived] = useState(false);
  const [list, setList] = useState<HistoryState>(emptyHistory);
  const [exported, setExported] = useState<number | null>(null);
  const [loader] = useState(() => listLoader(setList));

  useEffect(() => {
    const timer = setTimeout(() => setSearch(typed.trim()), SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [typed]);

  useEffect(() => {
    if (connection === 'ready') void loader.load({ search, archived }, true);
    return () => loader.invalidate();
  }, [search, archived, connection, loader]);

  const update = loader.change;

  const runExport = async () => {
    const confirmed = await confirmAction({
      title: t('historyScreen.export.title'),
      body: search
        ? t('historyScreen.export.bodySearch', { query: search })
        : t('historyScreen.export.body'),
      confirmLabel: t('historyScreen.export.choose'),
      tone: 'accent',
    });
    if (!confirmed) return;
    const folder = await pickFolder().catch(() => null);
    const client = historyClient();
    if (!folder || !client) return;
    try {
      const { written, failed } = await exportConversations({
        page: (cursor) =>
          client.querySessions({
            limit: EXPORT_PAGE,
            cursor,
            ...(search ? { search } : {}),
            ...(archived ? { archived: true } : {}),
          }),
        messages: (id) => client.getMessages(id),
        write: (name, contents) => writeExportFile(folder, name, contents) as Promise<string>,
        progress: setExported,
        now: () => Date.now(),
      });
      showSuccessToast(
        failed > 0
          ? t('historyScreen.export.doneFailed', { count: written, failed })
          : t('historyScreen.export.done', { count: written }),
      );
    } catch (error) {
      showErrorToast(errorText(error));
    } finally {
      setExported(null);
    }
  };

  // Without a connection the list waits: whatever it holds is not being loaded.
  const status = connection === 'ready' ? list.status : 'idle';
  const ready = connection === 'ready' && status !== 'loading' && status !== 'error';
  const groups = groupByTime(list.sessions, sessionTime, new Date());

  return (
    <main className="history">
      <header className="history__head">
        <h1>{t('historyScreen.title')}</h1>
        {runMode.desktopApp && !readOnly && (
          <Button
            icon={exported !== null ? <Spinner /> : <Download />}
            disabled={exported !== null || !ready}
            onClick={() => void runExport()}
          >
            {exported !== null
              ? t('historyScreen.exporting', { count: exported })
              : t('historyScreen.exportButton')}
          </Button>
        )}
      </header>
      <div className="history__tools">
        <label className="history__search">
          {status === 'loading' ? <Spinner /> : <Search aria-hidden />}
          <input
            type="search"
            placeholder={t('historyScreen.search')}
            aria-label={t('historyScreen.search')}
            value={typed}
            onChange={(event) => setTyped(event.target.value)}
          />
        </label>
        <label className="history__archived">
          <input
            type="checkbox"
            checked={archived}
            onChange={(event) => setArchived(event.target.checked)}
          />
          {t('historyScreen.showArchived')}
        </label>
      </div>
      <ConnectionStatusRow
        listStatus={status}
        onReload={() => void loader.load({ search, archived }, true)}
      />
      {connection === 'ready' && list.status === 'ready' && list.sessions.length === 0 && (
        <p className="history__empty">{search ? t('historyScreen.noMatch') : t('sessions.none')}</p>
      )}
      {groups.map(({ group, items }) => (
        <section key={group} className="history__group">
          <h2 className="history__group-title">{t(`timeGroups.${group}`)}</h2>
          <ul className="history__list">
            {items.map((session) => (
              <HistoryRow
                key={session.id}
                session={session}
                narrow={narrow}
                readOnly={readOnly}
                archivedShown={archived}
                onChange={update}
              />
            ))}
          </ul>
        </section>
      ))}
      {connection === 'ready' &&
        list.status !== 'error' &&
        !list.ended &&
        list.sessions.length > 0 && (
          <Button
            className="history__more"
            variant="ghost"
            disabled={list.status === 'loading'}
            onClick={() => void loader.load({ search, archived }, false)}
          >
            {list.status === 'loading' ? t('historyScreen.loading') : t('historyScreen.loadMore')}
          </Button>
        )}
    </main>
  );
}
