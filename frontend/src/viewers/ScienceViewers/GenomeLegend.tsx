import { useTranslation } from 'react-i18next';
import type { AnnotationFormat, Category } from './genome';

/** The colour of each feature type (or strand), when there is more than one. */
export function GenomeLegend({
  categories,
  format,
}: {
  categories: Category[];
  format: AnnotationFormat;
}) {
  const { t } = useTranslation('inspector');
  if (categories.length <= 1) return null;
  const label = (key: string | null) =>
    key === null
      ? t('genome.featureLabel')
      : format === 'gff' || format === 'gtf'
        ? key
        : t('genome.strandLabel', { strand: key });
  return (
    <div className="science-legend genome-viewer__legend">
      {categories.map((category, i) => (
        <span key={category.key ?? ''} className="science-legend__item">
          <span
            className="science-legend__chip"
            style={{ background: `var(--series-${(i % 8) + 1})` }}
          />
          {label(category.key)}
        </span>
      ))}
    </div>
  );
}
