import { ArrowDown, ArrowUp, Search, Star, X } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { Provider } from '../../agent/records';
import { runMode } from '../../bridge/runMode';
import {
  availableModelEntries,
  inStoredOrder,
  matchesModelSearch,
  MODEL_APPEARANCE_EVENT,
  modelEntries,
  modelTier,
  movedOrder,
  PRESET_COLORS,
  readModelAppearance,
  readModelKeys,
  tierColor,
  toggledFavorite,
  withRecent,
  type ModelAppearance,
  type ModelEntry,
} from '../../core/modelChoices';
import { pageStorage, readKey, STORAGE_KEYS, writeKey } from '../../core/storageKeys';
import { HOSTED_PROVIDER } from '../../stores/catalog';
import { IconButton } from '../IconButton/IconButton';
import { Spinner } from '../Spinner/Spinner';

type Filter = 'all' | 'favorites' | 'recent' | `provider:${string}`;

function useModelAppearance(): [ModelAppearance, (next: ModelAppearance) => void] {
  const read = () => readModelAppearance(readKey(pageStorage(), STORAGE_KEYS.modelsAppearance));
  const [appearance, setAppearance] = useState(read);
  useEffect(() => {
    const reload = () => setAppearance(read());
    window.addEventListener(MODEL_APPEARANCE_EVENT, reload);
    window.addEventListener('storage', reload);
    return () => {
      window.removeEventListener(MODEL_APPEARANCE_EVENT, reload);
      window.removeEventListener('storage', reload);
    };
  }, []);
  const write = (next: ModelAppearance) => {
    writeKey(pageStorage(), STORAGE_KEYS.modelsAppearance, JSON.stringify(next));
    setAppearance(next);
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
  const [appearance, setAppearance] = useModelAppearance();
  const [favorites, setFavorites] = useStoredKeys(STORAGE_KEYS.modelFavorites);
  const [recent, setRecent] = useStoredKeys(STORAGE_KEYS.modelRecent);
  const [filter, setFilter] = useState<Filter>('all');
  const [query, setQuery] = useState('');
  const browser = runMode.browserMode;

  const providerGone =
    filter.startsWith('provider:') &&
    !providers.some((provider) => `provider:${provider.id}` === filter);
  const shownFilter: Filter = providerGone ? 'all' : filter;
  let shown: ModelEntry[];
  if (!browser) shown = inStoredOrder(entries, appearance.order);
  else {
    const byKey = new Map(entries.map((entry) => [entry.key, entry]));
    const picked =
      shownFilter === 'favorites'
        ? entries.filter((entry) => favorites.includes(entry.key))
        : shownFilter === 'recent'
          ? recent.flatMap((key) => byKey.get(key) ?? [])
          : shownFilter === 'all'
            ? entries
            : entries.filter((entry) => `provider:${entry.providerId}` === shownFilter);
    shown = picked.filter((entry) => matchesModelSearch(entry, query));
  }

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
      {shown.map((entry, index) => {
        const hosted = entry.providerId === HOSTED_PROVIDER;
        const color = appearance.colors[entry.key] ?? tierColor(entry.modelName);
        const current = entry.key === defaultModel;
        return (
          <li key={entry.key} className="model-palette__item" data-current={current || undefined}>
            <button
              type="button"
              className="model-palette__choose"
              disabled={current}
              onClick={() => choose(entry.key)}
            >
              <span
                className="model-palette__name"
                data-tier={hosted ? (modelTier(entry.modelName) ?? 'other') : undefined}
                style={hosted ? { color } : undefined}
              >
                {entry.modelName}
              </span>
              <span className="model-palette__provider">
                {entry.providerName}
                {entry.modelName !== entry.modelId ? ` · ${entry.modelId}` : ''}
              </span>
            </button>
            {current && <span className="model-palette__badge">{t('models.palette.current')}</span>}
            {choosing === entry.key && (
              <span className="model-palette__badge">
                <Spinner size={12} /> {t('models.palette.switching')}
              </span>
            )}
            {browser && (
              <IconButton
                size="sm"
                label={
                  favorites.includes(entry.key)
                    ? t('models.palette.unfavorite', { model: entry.modelName })
                    : t('models.palette.favorite', { model: entry.modelName })
                }
                pressed={favorites.includes(entry.key)}
                icon={<Star />}
                onClick={() => setFavorites(toggledFavorite(favorites, entry.key))}
              />
            )}
            {!browser && hosted && (
              <select
                className="model-palette__color"
                aria-label={t('models.palette.color', { model: entry.modelName })}
                value={color}
                style={{ color }}
                onChange={(event) =>
                  setAppearance({
                    ...appearance,
                    colors: { ...appearance.colors, [entry.key]: event.target.value },
                  })
                }
              >
                {[...new Set([color, ...PRESET_COLORS])].map((value) => (
                  <option key={value} value={value} style={{ color: value }}>
                    ● {value}
                  </option>
                ))}
              </select>
            )}
            {!browser && (
              <>
                <IconButton
                  size="sm"
                  label={t('models.palette.moveUp', { model: entry.modelName })}
                  icon={<ArrowUp />}
                  aria-disabled={index === 0}
                  onClick={() => move(entry.key, -1)}
                />
                <IconButton
                  size="sm"
                  label={t('models.palette.moveDown', { model: entry.modelName })}
                  icon={<ArrowDown />}
                  aria-disabled={index === shown.length - 1}
                  onClick={() => move(entry.key, 1)}
                />
              </>
            )}
          </li>
        );
      })}
    </ul>
  );

  return (
    <div className="model-palette" data-browser={browser || undefined}>
      {warning && <p className="model-palette__warning">{warning}</p>}
      {browser && (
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
              onClick={() => setFilter(value)}
            >
              {label}
              <span className="model-palette__count">{count}</span>
            </button>
          ))}
        </nav>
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
