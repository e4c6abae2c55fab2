import { useTranslation } from 'react-i18next';
import type { Provider } from '../../core/agentRecords';
import type { ModelEntry } from '../../core/modelChoices';
import type { ModelFilter } from './modelPaletteShown';

/** The browser's filters of the palette, each with how many models it holds. */
export function ModelPaletteFilters({
  entries,
  providers,
  favorites,
  recent,
  shownFilter,
  onFilter,
}: {
  entries: ModelEntry[];
  providers: Provider[];
  favorites: string[];
  recent: string[];
  shownFilter: ModelFilter;
  onFilter: (filter: ModelFilter) => void;
}) {
  const { t } = useTranslation('settings');
  return (
    <nav className="model-palette__filters" aria-label={t('models.palette.filters')}>
      {(
        [
          ['all', t('models.palette.all'), entries.length],
          [
            'favorites',
            t('models.palette.favorites'),
            entries.filter((entry) => favorites.includes(entry.key)).length,
          ],
          [
            'recent',
            t('models.palette.recent'),
            recent.filter((key) => entries.some((entry) => entry.key === key)).length,
          ],
          ...providers.map(
            (provider) =>
              [
                `provider:${provider.id}`,
                provider.name || provider.id,
                entries.filter((entry) => entry.providerId === provider.id).length,
              ] as const,
          ),
        ] as const
      ).map(([value, label, count]) => (
        <button
          key={value}
          type="button"
          aria-pressed={shownFilter === value}
          onClick={() => onFilter(value)}
        >
          {label}
          <span className="model-palette__count">{count}</span>
        </button>
      ))}
    </nav>
  );
}
