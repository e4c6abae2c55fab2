import { useTranslation } from 'react-i18next';
import { formatNumber } from '../../i18n/format';
import type { Contig, View } from './genome';

/** The contig shown, a choice of the others, the stretch in view and the number of features. */
export function GenomeContigMeta({
  contig,
  contigs,
  view,
  featureCount,
  onContig,
}: {
  contig: Contig;
  contigs: Contig[];
  view: View;
  featureCount: number;
  onContig: (name: string) => void;
}) {
  const { t } = useTranslation('inspector');
  return (
    <>
      {contigs.length > 1 ? (
        <select
          className="genome-viewer__contig"
          aria-label={t('genome.contigAria')}
          value={contig.name}
          onChange={(event) => onContig(event.target.value)}
        >
          {contigs.map((candidate) => (
            <option key={candidate.name} value={candidate.name}>
              {candidate.name} ({candidate.count})
            </option>
          ))}
        </select>
      ) : (
        <span className="genome-viewer__contig-name">{contig.name}</span>
      )}{' '}
      {formatNumber(Math.round(view.start))}–{formatNumber(Math.round(view.end))} ·{' '}
      {t('genome.featureCount', { count: featureCount })}
    </>
  );
}
