import { useTranslation } from 'react-i18next';
import { formatNumber } from '../../i18n/format';
import type { GenomeFeature } from './genome';

/** Where a hovered feature lies, its name, type and score, beside the pointer. */
export function GenomeFeatureTooltip({
  feature,
  x,
  y,
  width,
}: {
  feature: GenomeFeature;
  x: number;
  y: number;
  width: number;
}) {
  const { t } = useTranslation('inspector');
  return (
    <div
      className="genome-viewer__tooltip"
      style={{ left: Math.min(x + 12, width - 200), top: y + 12 }}
    >
      {feature.name && <strong>{feature.name}</strong>}
      <span>
        {feature.chrom}:{formatNumber(feature.start)}–{formatNumber(feature.end)}
        {feature.strand && ` (${feature.strand})`}
      </span>
      {(feature.type || feature.score !== undefined) && (
        <span>
          {[
            feature.type,
            feature.score !== undefined && t('genome.scoreLabel', { score: feature.score }),
          ]
            .filter(Boolean)
            .join(' · ')}
        </span>
      )}
    </div>
  );
}
