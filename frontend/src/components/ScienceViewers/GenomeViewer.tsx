import { RotateCcw, ZoomIn, ZoomOut } from 'lucide-react';
import { startTransition, useEffect, useMemo, useRef, useState, type PointerEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { formatNumber } from '../../i18n/format';
import { IconButton } from '../IconButton/IconButton';
import {
  annotationFormat,
  categoriesOf,
  contigBounds,
  drawnFeatures,
  initialView,
  panView,
  rulerTicks,
  zoomView,
  type Contig,
  type Track,
  type Tracks,
  type View,
} from './genome';
import { readTracks } from './genomeOffThread';
import { ViewerFailure, ViewerFrame } from './ViewerParts';

export interface GenomeViewerProps {
  filename: string;
  text: string;
}

const RULER = 26;
const ROW = 15;
const MAX_ROWS = 60;

export default function GenomeViewer({ filename, text }: GenomeViewerProps) {
  const { t } = useTranslation('inspector');
  const format = annotationFormat(filename);
  const [read, setRead] = useState<{ text: string; tracks: Tracks | null } | null>(null);
  const [chosen, setChosen] = useState<string | null>(null);
  useEffect(() => {
    if (!format) return;
    let current = true;
    const reading = readTracks(text, format);
    reading.tracks.then(
      (tracks) => current && setRead({ text, tracks }),
      () => current && setRead({ text, tracks: null }),
    );
    return () => {
      current = false;
      reading.cancel();
    };
  }, [text, format]);
  if (!format) return <ViewerFailure text={t('genome.notAnnotationFile')} />;
  if (read?.text !== text) return null;
  const set = read.tracks;
  if (!set) return <ViewerFailure text={t('genome.notAnnotationFile')} />;
  const contig = set.contigs.find((candidate) => candidate.name === chosen) ?? set.contigs[0];
  if (!contig)
    return <ViewerFailure text={t('genome.noFeaturesFound', { format: format.toUpperCase() })} />;
  return (
    <ContigTrack
      key={contig.name}
      filename={filename}
      contig={contig}
      contigs={set.contigs}
      track={set.tracks.get(contig.name)!}
      format={format}
      truncated={set.truncated}
      onContig={setChosen}
    />
  );
}

function ContigTrack({
  filename,
  contig,
  contigs,
  track: { features, rows },
  format,
  truncated,
  onContig,
}: {
  filename: string;
  contig: Contig;
  contigs: Contig[];
  track: Track;
  format: NonNullable<ReturnType<typeof annotationFormat>>;
  truncated: boolean;
  onContig: (name: string) => void;
}) {
  const { t } = useTranslation('inspector');
  const rowCount = rows.reduce((most, row) => Math.max(most, row + 1), 0);
  const { categories, categoryOf } = useMemo(
    () => categoriesOf(features, format),
    [features, format],
  );
  const bounds = contigBounds(contig);
  const [view, setView] = useState<View>(() => initialView(contig));
  // Unknown until the track is measured: the features are drawn once, at the width they fill.
  const [measured, setMeasured] = useState<number | null>(null);
  const width = measured ?? 760;
  const [hovered, setHovered] = useState<{ index: number; x: number; y: number } | null>(null);
  const track = useRef<HTMLDivElement>(null);
  const drag = useRef<number | null>(null);
  const [dragging, setDragging] = useState(false);

  useEffect(() => {
    const element = track.current;
    if (!element) return;
    // A transition, so that drawing thousands of features yields to input between them.
    const measure = () => {
      const fill = element.clientWidth;
      startTransition(() => setMeasured((known) => (fill > 0 ? fill : (known ?? 760))));
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    // The wheel zooms the track, so the page must not scroll under it.
    const onWheel = (event: WheelEvent) => {
      event.preventDefault();
      const box = element.getBoundingClientRect();
      const factor = event.deltaY > 0 ? 1.2 : 0.83;
      setView((current) =>
        zoomView(current, factor, event.clientX - box.left, element.clientWidth || 760, bounds),
      );
    };
    element.addEventListener('wheel', onWheel, { passive: false });
    return () => {
      observer.disconnect();
      element.removeEventListener('wheel', onWheel);
    };
    // The bounds follow from the contig, which keys this component.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const drawn = useMemo(
    () => (measured === null ? [] : drawnFeatures(features, rows, view, measured, MAX_ROWS)),
    [features, rows, view, measured],
  );
  const span = view.end - view.start;
  const xOf = (position: number) => ((position - view.start) / span) * width;
  const shownRows = Math.min(MAX_ROWS, rowCount);
  const drawingHeight = RULER + shownRows * ROW + 8;
  const zoomAtMiddle = (factor: number) =>
    setView((current) => zoomView(current, factor, width / 2, width, bounds));
  const label = (key: string | null) =>
    key === null
      ? t('genome.featureLabel')
      : format === 'gff' || format === 'gtf'
        ? key
        : t('genome.strandLabel', { strand: key });

  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    drag.current = event.clientX;
    setDragging(true);
    event.currentTarget.setPointerCapture(event.pointerId);
  };
  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    if (drag.current === null) return;
    const dx = event.clientX - drag.current;
    drag.current = event.clientX;
    setView((current) => panView(current, dx, width, bounds));
  };
  const endDrag = () => {
    drag.current = null;
    setDragging(false);
  };

  const hoveredFeature = hovered ? features[hovered.index] : undefined;
  const footer =
    t('genome.panZoomHint') +
    (rowCount > MAX_ROWS ? t('genome.showingRows', { shown: MAX_ROWS, total: rowCount }) : '') +
    (truncated ? t('genome.truncatedNotice') : '');
  return (
    <ViewerFrame
      title={format.toUpperCase()}
      label={filename}
      meta={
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
          {t('genome.featureCount', { count: features.length })}
        </>
      }
      controls={
        <span className="genome-viewer__zoom">
          <IconButton
            size="sm"
            label={t('genome.zoomIn')}
            icon={<ZoomIn />}
            onClick={() => zoomAtMiddle(0.6)}
          />
          <IconButton
            size="sm"
            label={t('genome.zoomOut')}
            icon={<ZoomOut />}
            onClick={() => zoomAtMiddle(1.66)}
          />
          <IconButton
            size="sm"
            label={t('genome.resetView')}
            icon={<RotateCcw />}
            onClick={() => setView(bounds)}
          />
        </span>
      }
      footer={footer}
    >
      {categories.length > 1 && (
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
      )}
      <div
        ref={track}
        className="genome-viewer__track"
        data-dragging={dragging || undefined}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={endDrag}
        onPointerCancel={endDrag}
      >
        <svg width={width} height={drawingHeight} role="img" aria-label={contig.name}>
          <line className="science-chart__axis" x1={0} x2={width} y1={RULER - 8} y2={RULER - 8} />
          {rulerTicks(view).map((tick) => (
            <g key={tick}>
              <line
                className="science-chart__axis"
                x1={xOf(tick)}
                x2={xOf(tick)}
                y1={RULER - 13}
                y2={RULER - 8}
              />
              <text
                className="genome-viewer__tick"
                x={xOf(tick) > width - 60 ? xOf(tick) - 3 : xOf(tick) + 3}
                y={RULER - 15}
                textAnchor={xOf(tick) > width - 60 ? 'end' : 'start'}
              >
                {formatNumber(Math.round(tick))}
              </text>
            </g>
          ))}
          {drawn.map((index) => {
            const feature = features[index]!;
            const row = rows[index]!;
            const x = xOf(feature.start);
            return (
              <rect
                key={index}
                x={x}
                y={RULER + row * ROW}
                width={Math.max(2, xOf(feature.end + 1) - x)}
                height={11}
                rx={2}
                fill={`var(--series-${(categoryOf(feature) % 8) + 1})`}
                fillOpacity={hovered?.index === index ? 1 : 0.85}
                onPointerEnter={(event) => {
                  const box = track.current!.getBoundingClientRect();
                  setHovered({ index, x: event.clientX - box.left, y: event.clientY - box.top });
                }}
                onPointerLeave={() => setHovered(null)}
              />
            );
          })}
        </svg>
        {hoveredFeature && hovered && (
          <div
            className="genome-viewer__tooltip"
            style={{ left: Math.min(hovered.x + 12, width - 200), top: hovered.y + 12 }}
          >
            {hoveredFeature.name && <strong>{hoveredFeature.name}</strong>}
            <span>
              {hoveredFeature.chrom}:{formatNumber(hoveredFeature.start)}–
              {formatNumber(hoveredFeature.end)}
              {hoveredFeature.strand && ` (${hoveredFeature.strand})`}
            </span>
            {(hoveredFeature.type || hoveredFeature.score !== undefined) && (
              <span>
                {[
                  hoveredFeature.type,
                  hoveredFeature.score !== undefined &&
                    t('genome.scoreLabel', { score: hoveredFeature.score }),
                ]
                  .filter(Boolean)
                  .join(' · ')}
              </span>
            )}
          </div>
        )}
      </div>
    </ViewerFrame>
  );
}
