import { useMemo, useState, type PointerEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { readEigenval } from './vasp';
import { chartPoint, errorMessage, QUARTERS, ViewerFailure, ViewerFrame } from './ViewerParts';

export interface BandViewerProps {
  filename: string;
  bytes: Uint8Array;
}

const CHART = { width: 700, height: 360, left: 56, right: 16, top: 16, bottom: 40 };

function line(values: number[], xAt: (i: number) => number, yAt: (e: number) => number): string {
  let pen = 'M';
  let path = '';
  values.forEach((value, i) => {
    if (!Number.isFinite(value)) {
      pen = 'M';
      return;
    }
    path += `${pen}${xAt(i).toFixed(2)},${yAt(value).toFixed(2)}`;
    pen = 'L';
  });
  return path;
}

export default function BandViewer({ filename, bytes }: BandViewerProps) {
  const { t } = useTranslation('inspector');
  const [hovered, setHovered] = useState<{ k: number; energy: number } | null>(null);
  const read = useMemo(() => {
    try {
      return { bands: readEigenval(new TextDecoder().decode(bytes)) };
    } catch (error) {
      return { error: errorMessage(error) ?? t('band.unknownFormat') };
    }
  }, [bytes, t]);
  if ('error' in read) return <ViewerFailure text={t('band.readError', { error: read.error })} />;
  const { bands } = read;

  const { width, height, left, right, top, bottom } = CHART;
  const plotWidth = width - left - right;
  const plotHeight = height - top - bottom;
  const last = Math.max(1, bands.nkpts - 1);
  const span = bands.eMax - bands.eMin || 1;
  const xAt = (i: number) => left + (i / last) * plotWidth;
  const yAt = (e: number) => top + plotHeight - ((e - bands.eMin) / span) * plotHeight;

  const onMove = (event: PointerEvent<SVGSVGElement>) => {
    const { x, y } = chartPoint(event, width, height);
    const k = Math.round(((x - left) / plotWidth) * last);
    const energy = bands.eMin + ((top + plotHeight - y) / plotHeight) * span;
    setHovered(k >= 0 && k <= last ? { k, energy } : null);
  };
  const footer = hovered
    ? `k = ${hovered.k} · E ≈ ${hovered.energy.toFixed(2)} eV`
    : t('band.hoverHint');
  const meta =
    [
      t('band.viewLabel'),
      `${t('band.bandCount', { count: bands.nbands })} × ${t('band.kpointCount', { count: bands.nkpts })}`,
    ].join(' · ') + (bands.spin ? t('band.spinPolarizedSuffix') : '');
  return (
    <ViewerFrame
      title={filename}
      meta={meta}
      label={filename}
      footer={footer}
      controls={
        bands.spin && (
          <span className="science-legend">
            <span className="science-legend__item">
              <span className="science-legend__chip" style={{ background: 'var(--series-1)' }} />
              {t('band.spinUpShort')}
            </span>
            <span className="science-legend__item">
              <span className="science-legend__chip" style={{ background: 'var(--series-6)' }} />
              {t('band.spinDownShort')}
            </span>
          </span>
        )
      }
    >
      <svg
        className="science-chart"
        viewBox={`0 0 ${width} ${height}`}
        role="img"
        aria-label={t('band.viewLabel')}
        onPointerMove={onMove}
        onPointerLeave={() => setHovered(null)}
      >
        {QUARTERS.map((q) => (
          <g key={q}>
            <line
              className="science-chart__grid"
              x1={left}
              x2={width - right}
              y1={top + plotHeight * (1 - q)}
              y2={top + plotHeight * (1 - q)}
            />
            <text x={left - 6} y={top + plotHeight * (1 - q) + 4} textAnchor="end">
              {(bands.eMin + span * q).toFixed(1)}
            </text>
          </g>
        ))}
        {bands.bands.map((band, b) => (
          <path
            key={`up${b}`}
            d={line(band, xAt, yAt)}
            fill="none"
            stroke="var(--series-1)"
            strokeOpacity={0.85}
            strokeWidth={1}
          />
        ))}
        {bands.bandsDown?.map((band, b) => (
          <path
            key={`down${b}`}
            d={line(band, xAt, yAt)}
            fill="none"
            stroke="var(--series-6)"
            strokeOpacity={0.8}
            strokeWidth={1}
          />
        ))}
        {hovered && (
          <line
            x1={xAt(hovered.k)}
            x2={xAt(hovered.k)}
            y1={top}
            y2={top + plotHeight}
            stroke="var(--text-soft)"
            strokeDasharray="1 3"
          />
        )}
        <text
          className="science-chart__title"
          x={left + plotWidth / 2}
          y={height - 8}
          textAnchor="middle"
        >
          {t('band.kpointIndexAxis', { max: bands.nkpts - 1 })}
        </text>
        <text
          className="science-chart__title"
          transform={`translate(14 ${top + plotHeight / 2}) rotate(-90)`}
          textAnchor="middle"
        >
          {t('band.energyAxis')}
        </text>
      </svg>
    </ViewerFrame>
  );
}
