import { Terminal } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { Button } from '../Button/Button';
import { Spinner } from '../Spinner/Spinner';
import { RunGroups } from './RunGroups';
import { RunsToolbar } from './RunsToolbar';
import { useRunsList } from './useRunsList';
import './Runs.css';

/** Runs newest first, grouped by day; with a conversation id, only that conversation's runs. */
export function RunsList({ sessionId }: { sessionId?: string }) {
  const { t } = useTranslation('runs');
  const {
    filters,
    setFilters,
    typed,
    setTyped,
    list,
    status,
    openRun,
    setOpenRun,
    loadingMore,
    sentinel,
    active,
    toggle,
    clear,
    retry,
  } = useRunsList(sessionId);

  const showToolbar = list.rows.length > 0 || active;
  return (
    <div className="runs-list">
      {showToolbar && (
        <RunsToolbar
          typed={typed}
          setTyped={setTyped}
          filters={filters}
          setFilters={setFilters}
          toggle={toggle}
          statusFacets={list.statusFacets}
          surfaceFacets={list.surfaceFacets}
          active={active}
          clear={clear}
        />
      )}
      {status === 'loading' ? (
        <div className="runs-list__status" role="status">
          <Spinner />
          {t('states.loading')}
        </div>
      ) : status === 'failed' ? (
        <div className="runs-list__status" role="alert">
          <p>{list.error}</p>
          <Button size="sm" variant="secondary" onClick={retry}>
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
