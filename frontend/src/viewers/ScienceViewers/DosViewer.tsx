import { useMemo, useState, type PointerEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { readDoscar } from './vasp';
import {
  chartPoint,
  errorMessage,
  QUARTERS,
  significant,
  ViewerFailure,
  ViewerFrame,
} from './ViewerParts';

export interface DosViewerProps {
  filename: string;
  bytes: Uint8Array;
}

const CHART = { width: 680, height: 340, left: 56, right: 16, top: 16, bottom: 40 };

export default function DosViewer({ filename, bytes }: DosViewerProps) {
  const { t } = useTranslation('inspector');
  const [relative, setRelative] = useState(true);
  const [hovered, setHovered] = useState<number | null>(null);
  const read = useMemo(() => {
    try {
      return { dos: readDoscar(new TextDecoder().decode(bytes)) };
    } catch (error) {
      return { error: errorMessage(error) ?? t('dos.unknownFormat') };
    }
  }, [bytes, t]);
  if ('error' in read) return <ViewerFailure text={t('dos.readError', { error: read.error })} />;
  const { dos } = read;

  const { width, height, left, right, top, bottom } = CHART;
  const plotWidth = width - left - right;
  const plotBottom = height - bottom;
  const energies = relative ? dos.energies.map((e) => e - dos.efermi) : dos.energies;
  const eMin = energies.reduce((a, b) => Math.min(a, b), Infinity);
  const eMax = energies.reduce((a, b) => Math.max(a, b), -Infinity);
  const span = eMax - eMin || 1;
  const xAt = (e: number) => left + ((e - eMin) / span) * plotWidth;
  const down = dos.down ?? [];
  const largest = (values: number[]) => values.reduce((a, b) => Math.max(a, b), 1e-9);
  const scale = Math.max(largest(dos.up), dos.spin ? largest(down) : 0);
  const zero = dos.spin ? (top + plotBottom) / 2 : plotBottom;
  const half = zero - top;
  const area = (values: number[], sign: number) =>
    `M${xAt(energies[0]!)},${zero}` +
    values
      .map(
        (v, i) =>
          `L${xAt(energies[i]!).toFixed(2)},${(zero - sign * (v / scale) * half).toFixed(2)}`,
      )
      .join('') +
    `L${xAt(energies[energies.length - 1]!)},${zero}Z`;
  const fermi = relative ? 0 : dos.efermi;

  const onMove = (event: PointerEvent<SVGSVGElement>) => {
    const { x } = chartPoint(event, width, height);
    const energy = eMin + ((x - left) / plotWidth) * span;
    let best = 0;
    energies.forEach((e, i) => {
      if (Math.abs(e - energy) < Math.abs(energies[best]! - energy)) best = i;
    });
    setHovered(best);
  };
  const footer =
    hovered === null
      ? t('dos.emptyHint')
      : `E = ${energies[hovered]!.toFixed(3)}${relative ? ' (rel. E_F)' : ''} eV · DOS↑ = ${significant(dos.up[hovered]!, 4)}` +
        (dos.spin ? ` · DOS↓ = ${significant(down[hovered]!, 4)}` : '');
  const meta =
    `${t('dos.viewLabel')} · ${t('dos.pointCount', { count: dos.nedos })}` +
    (dos.spin ? t('dos.spinPolarizedSuffix') : '');
  return (
    <ViewerFrame
      title={filename}
      meta={meta}
      label={filename}
      footer={footer}
      controls={
        <button
          type="button"
          className="science-viewer__option science-viewer__toggle"
          aria-pressed={relative}
          onClick={() => setRelative(!relative)}
        >
          {relative ? t('dos.axisToggle.relative') : t('dos.axisToggle.absolute')}
        </button>
      }
    >
      <svg
        className="science-chart"
        viewBox={`0 0 ${width} ${height}`}
        role="img"
        aria-label={t('dos.viewLabel')}
        onPointerMove={onMove}
        onPointerLeave={() => setHovered(null)}
      >
        <line className="science-chart__axis" x1={left} x2={width - right} y1={zero} y2={zero} />
        {QUARTERS.map((q) => (
          <g key={q}>
            <line
              className="science-chart__grid"
              x1={left + q * plotWidth}
              x2={left + q * plotWidth}
              y1={plotBottom}
              y2={plotBottom + 4}
            />
            <text x={left + q * plotWidth} y={plotBottom + 16} textAnchor="middle">
              {(eMin + q * span).toFixed(1)}
            </text>
          </g>
        ))}
        <path d={area(dos.up, 1)} fill="var(--series-1)" fillOpacity={0.85} />
        {dos.spin && <path d={area(down, -1)} fill="var(--series-6)" fillOpacity={0.8} />}
        <line
          x1={xAt(fermi)}
          x2={xAt(fermi)}
          y1={top}
          y2={plotBottom}
          stroke="var(--series-3)"
          strokeDasharray="4 3"
          strokeWidth={1.25}
        />
        <text x={xAt(fermi) + 4} y={top + 10} style={{ fill: 'var(--series-3)' }}>
          E_F
        </text>
        {hovered !== null && (
          <line
            x1={xAt(energies[hovered]!)}
            x2={xAt(energies[hovered]!)}
            y1={top}
            y2={plotBottom}
            stroke="var(--text-soft)"
            strokeDasharray="1 3"
          />
        )}
        {dos.spin && (
          <>
            <text x={width - right - 4} y={top + 10} textAnchor="end">
              {t('dos.spinUpLabel')}
            </text>
            <text x={width - right - 4} y={plotBottom - 6} textAnchor="end">
              {t('dos.spinDownLabel')}
            </text>
          </>
        )}
        <text
          className="science-chart__title"
          x={left + plotWidth / 2}
          y={height - 8}
          textAnchor="middle"
        >
          {relative ? t('dos.axisLabel.relative') : t('dos.axisLabel.absolute')}
        </text>
        <text
          className="science-chart__title"
          transform={`translate(14 ${(top + plotBottom) / 2}) rotate(-90)`}
          textAnchor="middle"
        >
          {t('dos.yAxisLabel')}
        </text>
      </svg>
    </ViewerFrame>
  );
}
