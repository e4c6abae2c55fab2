import { ArrowDown, ArrowUp, Star } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { modelTier, PRESET_COLORS, tierColor, type ModelEntry } from '../../core/modelChoices';
import { HOSTED_PROVIDER } from '../../stores/catalog';
import { IconButton } from '../../ui/IconButton/IconButton';
import { Spinner } from '../../ui/Spinner/Spinner';

/** One model of the palette: choose it, and in the browser star it, on the desktop colour and move it. */
export function ModelPaletteItem({
  entry,
  chosenColor,
  current,
  switching,
  favorite,
  browser,
  first,
  last,
  onChoose,
  onToggleFavorite,
  onColor,
  onMove,
}: {
  entry: ModelEntry;
  chosenColor: string | undefined;
  current: boolean;
  switching: boolean;
  favorite: boolean;
  browser: boolean;
  first: boolean;
  last: boolean;
  onChoose: () => void;
  onToggleFavorite: () => void;
  onColor: (color: string) => void;
  onMove: (by: -1 | 1) => void;
}) {
  const { t } = useTranslation('settings');
  const hosted = entry.providerId === HOSTED_PROVIDER;
  const color = chosenColor ?? tierColor(entry.modelName);
  return (
    <li className="model-palette__item" data-current={current || undefined}>
      <button type="button" className="model-palette__choose" disabled={current} onClick={onChoose}>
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
      {switching && (
        <span className="model-palette__badge">
          <Spinner size={12} /> {t('models.palette.switching')}
        </span>
      )}
      {browser && (
        <IconButton
          size="sm"
          label={
            favorite
              ? t('models.palette.unfavorite', { model: entry.modelName })
              : t('models.palette.favorite', { model: entry.modelName })
          }
          pressed={favorite}
          icon={<Star />}
          onClick={onToggleFavorite}
        />
      )}
      {!browser && hosted && (
        <select
          className="model-palette__color"
          aria-label={t('models.palette.color', { model: entry.modelName })}
          value={color}
          style={{ color }}
          onChange={(event) => onColor(event.target.value)}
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
            aria-disabled={first}
            onClick={() => onMove(-1)}
          />
          <IconButton
            size="sm"
            label={t('models.palette.moveDown', { model: entry.modelName })}
            icon={<ArrowDown />}
            aria-disabled={last}
            onClick={() => onMove(1)}
          />
        </>
      )}
    </li>
  );
}
