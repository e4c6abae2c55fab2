import { Search, X } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { Provider } from '../../core/agentRecords';
import { runMode } from '../../bridge/runMode';
import {
  availableModelEntries,
  MODEL_APPEARANCE_EVENT,
  modelEntries,
  movedOrder,
  readModelKeys,
  toggledFavorite,
  withRecent,
  type ModelAppearance,
} from '../../core/modelChoices';
import { pageStorage, readKey, STORAGE_KEYS, writeKey } from '../../core/storageKeys';
import { useModelAppearance } from '../../hooks/useModelAppearance';
import { IconButton } from '../../ui/IconButton/IconButton';
import { ModelPaletteFilters } from './ModelPaletteFilters';
import { ModelPaletteItem } from './ModelPaletteItem';
import { effectiveFilter, shownModels, type ModelFilter } from './modelPaletteShown';

/** The shared appearance, and a write that every reader, this one included, hears at once. */
function useEditedAppearance(): [ModelAppearance, (next: ModelAppearance) => void] {
  const appearance = useModelAppearance();
  const write = (next: ModelAppearance) => {
    writeKey(pageStorage(), STORAGE_KEYS.modelsAppearance, JSON.stringify(next));
    window.dispatchEvent(new Event(MODEL_APPEARANCE_EVENT));
  };
  return [appearance, write];
}

function useStoredKeys(key: string): [string[], (next: string[]) => void] {
  const [keys, setKeys] = useState(() => readModelKeys(readKey(pageStorage(), key)));
  return [
    keys,
    (next) => {
      writeKey(pageStorage(), key, JSON.stringify(next));
      setKeys(next);
    },
  ];
}

/** Every available model; choosing one makes it the default of new conversations. */
export function ModelPalette({
  providers,
  defaultModel,
  choosing,
  onChoose,
}: {
  providers: Provider[];
  defaultModel: string | null;
  choosing: string | null;
  onChoose: (key: string) => void;
}) {
  const { t } = useTranslation('settings');
  const entries = availableModelEntries(providers);
  const [appearance, setAppearance] = useEditedAppearance();
  const [favorites, setFavorites] = useStoredKeys(STORAGE_KEYS.modelFavorites);
  const [recent, setRecent] = useStoredKeys(STORAGE_KEYS.modelRecent);
  const [filter, setFilter] = useState<ModelFilter>('all');
  const [query, setQuery] = useState('');
  const browser = runMode.browserMode;

  const shownFilter = effectiveFilter(filter, providers);
  const shown = shownModels(entries, {
    browser,
    order: appearance.order,
    filter: shownFilter,
    favorites,
    recent,
    query,
  });

  const choose = (key: string) => {
    if (choosing) return;
    if (browser) setRecent(withRecent(recent, key));
    onChoose(key);
  };
  const move = (key: string, by: -1 | 1) => {
    const order = movedOrder(
      shown.map((entry) => entry.key),
      key,
      by,
    );
    if (order) setAppearance({ ...appearance, order });
  };

  const configured = modelEntries(providers).find((entry) => entry.key === defaultModel);
  const warning = !defaultModel
    ? entries.length
      ? t('models.palette.notSet')
      : null
    : !configured
      ? t('models.palette.configuredUnavailable', { model: defaultModel })
      : configured.available
        ? null
        : t('models.palette.retired', { model: defaultModel });

  const emptyText =
    entries.length === 0
      ? t('models.palette.none')
      : query.trim()
        ? t('models.palette.noMatch', { query: query.trim() })
        : shownFilter === 'favorites'
          ? t('models.palette.favoritesEmpty')
          : shownFilter === 'recent'
            ? t('models.palette.recentEmpty')
            : t('models.palette.none');

  const list = (
    <ul className="model-palette__list">
      {shown.map((entry, index) => (
        <ModelPaletteItem
          key={entry.key}
          entry={entry}
          chosenColor={appearance.colors[entry.key]}
          current={entry.key === defaultModel}
          switching={choosing === entry.key}
          favorite={favorites.includes(entry.key)}
          browser={browser}
          first={index === 0}
          last={index === shown.length - 1}
          onChoose={() => choose(entry.key)}
          onToggleFavorite={() => setFavorites(toggledFavorite(favorites, entry.key))}
          onColor={(color) =>
            setAppearance({ ...appearance, colors: { ...appearance.colors, [entry.key]: color } })
          }
          onMove={(by) => move(entry.key, by)}
        />
      ))}
    </ul>
  );

  return (
    <div className="model-palette" data-browser={browser || undefined}>
      {warning && <p className="model-palette__warning">{warning}</p>}
      {browser && (
        <ModelPaletteFilters
          entries={entries}
          providers={providers}
          favorites={favorites}
          recent={recent}
          shownFilter={shownFilter}
          onFilter={setFilter}
        />
      )}
      <div className="model-palette__main">
        {browser && (
          <label className="model-palette__search">
            <Search aria-hidden />
            <input
              type="search"
              value={query}
              aria-label={t('models.palette.search')}
              placeholder={t('models.palette.searchPlaceholder')}
              onChange={(event) => setQuery(event.target.value)}
            />
            {query && (
              <IconButton
                size="sm"
                label={t('models.palette.clearSearch')}
                icon={<X />}
                onClick={() => setQuery('')}
              />
            )}
          </label>
        )}
        {shown.length ? list : <p className="settings-muted">{emptyText}</p>}
      </div>
    </div>
  );
}
