import { useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { readPhase } from './phase';
import { errorMessage, QUARTERS, ViewerFailure, ViewerFrame } from './ViewerParts';

export interface PhaseViewerProps {
  filename: string;
  text: string;
}

const CHART = { width: 680, height: 380, left: 60, right: 20, top: 20, bottom: 44 };

export default function PhaseViewer({ filename, text }: PhaseViewerProps) {
  const { t } = useTranslation('inspector');
  const [hovered, setHovered] = useState<string | null>(null);
  const read = useMemo(() => {
    try {
      return { diagram: readPhase(text) };
    } catch (error) {
      return { error: errorMessage(error) ?? t('phase.unknownFormat') };
    }
  }, [text, t]);
  if ('error' in read) return <ViewerFailure text={t('phase.readError', { error: read.error })} />;
  const { diagram } = read;
  const [a, b] = diagram.elements;

  const { width, height, left, right, top, bottom } = CHART;
  const plotWidth = width - left - right;
  const plotHeight = height - top - bottom;
  const energies = diagram.entries.map((entry) => entry.y).filter(Number.isFinite);
  const yMin = energies.reduce((low, y) => Math.min(low, y), 0);
  const yMax = energies.reduce((high, y) => Math.max(high, y), 0);
  const span = yMax - yMin || 1;
  const xAt = (x: number) => left + x * plotWidth;
  const yAt = (y: number) => top + plotHeight - ((y - yMin) / span) * plotHeight;
  const hull = diagram.hull.map((p) => `${xAt(p.x).toFixed(2)},${yAt(p.y).toFixed(2)}`).join(' ');

  const entry = diagram.entries.find((candidate) => candidate.formula === hovered);
  const footer = entry
    ? `${entry.formula} · E_f = ${entry.y.toFixed(3)} eV/atom · ` +
      (entry.stable
        ? t('phase.stableOnHull')
        : t('phase.aboveHull', { value: entry.eAboveHull.toFixed(3) }))
    : t('phase.hoverDefaultHint');
  const stableCount = diagram.entries.filter((candidate) => candidate.stable).length;
  return (
    <ViewerFrame
      title={filename}
      label={filename}
      meta={[
        `${a}–${b}`,
        t('phase.phaseCount', { count: diagram.entries.length }),
        t('phase.stableCount', { count: stableCount }),
      ].join(' · ')}
      footer={footer}
    >
      <svg
        className="science-chart"
        viewBox={`0 0 ${width} ${height}`}
        role="img"
        aria-label={`${a}–${b}`}
      >
        {QUARTERS.map((q) => {
          const y = yMin + span * q;
          const zero = Math.abs(y) < 1e-12;
          return (
            <g key={q}>
              <line
                x1={left}
                x2={width - right}
                y1={yAt(y)}
                y2={yAt(y)}
                stroke={zero ? 'var(--text-soft)' : 'var(--border-strong)'}
                strokeWidth={zero ? 1.25 : 0.75}
                strokeOpacity={zero ? 1 : 0.6}
              />
              <text x={left - 6} y={yAt(y) + 4} textAnchor="end">
                {y.toFixed(2)}
              </text>
            </g>
          );
        })}
        <polyline points={hull} fill="none" stroke="var(--series-1)" strokeWidth={1.5} />
        {diagram.entries.map((candidate, i) =>
          Number.isFinite(candidate.y) ? (
            <g
              key={i}
              className="phase-viewer__entry"
              onPointerEnter={() => setHovered(candidate.formula)}
              onPointerLeave={() => setHovered(null)}
            >
              <circle
                cx={xAt(candidate.x)}
                cy={yAt(candidate.y)}
                r={candidate.stable ? 5 : 3.5}
                fill={candidate.stable ? 'var(--series-1)' : 'var(--surface)'}
                stroke={candidate.stable ? 'none' : 'var(--series-6)'}
                strokeWidth={1.5}
              />
              {(candidate.stable || candidate.formula === hovered) && (
                <text
                  className="phase-viewer__formula"
                  x={xAt(candidate.x)}
                  y={yAt(candidate.y) - 9}
                  textAnchor="middle"
                >
                  {candidate.formula}
                </text>
              )}
            </g>
          ) : null,
        )}
        <text
          className="science-chart__title"
          x={xAt(0)}
          y={top + plotHeight + 18}
          textAnchor="middle"
        >
          {a}
        </text>
        <text
          className="science-chart__title"
          x={xAt(1)}
          y={top + plotHeight + 18}
          textAnchor="middle"
        >
          {b}
        </text>
        <text
          className="science-chart__title"
          x={left + plotWidth / 2}
          y={height - 6}
          textAnchor="middle"
        >
          {t('phase.xAxisLabel', { element: b })}
        </text>
        <text
          className="science-chart__title"
          transform={`translate(14 ${top + plotHeight / 2}) rotate(-90)`}
          textAnchor="middle"
        >
          {t('phase.yAxisLabel')}
        </text>
      </svg>
    </ViewerFrame>
  );
}
