import { Search } from 'lucide-react';
import type { Dispatch, SetStateAction } from 'react';
import { useTranslation } from 'react-i18next';
import type { SinceWindow } from '../../core/runsFormat';
import { Button } from '../../ui/Button/Button';
import { facetCount, remoteFacets, type FacetCount, type RunFilters } from './runsQuery';

const WINDOWS: SinceWindow[] = ['24h', '7d', '30d'];

interface RunsToolbarProps {
  typed: string;
  setTyped: (typed: string) => void;
  filters: RunFilters;
  setFilters: Dispatch<SetStateAction<RunFilters>>;
  toggle: <K extends keyof RunFilters>(key: K, value: RunFilters[K]) => void;
  statusFacets: FacetCount[];
  surfaceFacets: FacetCount[];
  active: boolean;
  clear: () => void;
}

export function RunsToolbar({
  typed,
  setTyped,
  filters,
  setFilters,
  toggle,
  statusFacets,
  surfaceFacets,
  active,
  clear,
}: RunsToolbarProps) {
  const { t } = useTranslation('runs');
  return (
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
            <span className="runs-list__count">{facetCount(statusFacets, value)}</span>
          </button>
        ))}
        {remoteFacets(surfaceFacets).map((facet) => (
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
  );
}
