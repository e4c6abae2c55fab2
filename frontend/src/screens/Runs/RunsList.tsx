import { Terminal } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { Button } from '../../ui/Button/Button';
import { Spinner } from '../../ui/Spinner/Spinner';
import { RunGroups } from './RunGroups';
import { RunsToolbar } from './RunsToolbar';
import { UnrecordedWorkNotice } from './UnrecordedWorkNotice';
import { useRunsList } from './useRunsList';
import './Runs.css';

/** Runs newest first, grouped by day; with a conversation id, only that conversation's runs. */
export function RunsList({ sessionId }: { sessionId?: string }) {
  const { t } = useTranslation('runs');
  const { sentinel, ...runs } = useRunsList(sessionId);

  const showToolbar = runs.list.rows.length > 0 || runs.active;
  return (
    <div className="runs-list">
      <UnrecordedWorkNotice sessionId={sessionId} />
      {showToolbar && (
        <RunsToolbar
          typed={runs.typed}
          setTyped={runs.setTyped}
          filters={runs.filters}
          setFilters={runs.setFilters}
          toggle={runs.toggle}
          statusFacets={runs.list.statusFacets}
          surfaceFacets={runs.list.surfaceFacets}
          active={runs.active}
          clear={runs.clear}
        />
      )}
      {runs.status === 'ready' && runs.list.notIndexed !== null && (
        <p className="runs-list__notice" role="status">
          {t('states.notIndexed', { reason: runs.list.notIndexed })}
        </p>
      )}
      {runs.status === 'loading' ? (
        <div className="runs-list__status" role="status">
          <Spinner />
          {t('states.loading')}
        </div>
      ) : runs.status === 'failed' ? (
        <div className="runs-list__status" role="alert">
          <p>{runs.list.error}</p>
          <Button size="sm" variant="secondary" onClick={runs.retry}>
            {t('common:actions.retry')}
          </Button>
        </div>
      ) : runs.list.rows.length === 0 ? (
        runs.active ? (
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
          rows={runs.list.rows}
          openRun={runs.openRun}
          onToggle={(id) => runs.setOpenRun((current) => (current === id ? null : id))}
        />
      )}
      <div ref={sentinel} className="runs-list__sentinel" />
      {runs.loadingMore && (
        <div className="runs-list__status" role="status">
          <Spinner />
          {t('states.loadingMore')}
        </div>
      )}
    </div>
  );
}
