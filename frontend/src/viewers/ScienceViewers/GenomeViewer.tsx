import { RotateCcw, ZoomIn, ZoomOut } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { formatNumber } from '../../i18n/format';
import { IconButton } from '../../ui/IconButton/IconButton';
import {
  annotationFormat,
  categoriesOf,
  drawnFeatures,
  rulerLabels,
  type Contig,
  type Track,
  type Tracks,
} from './genome';
import { GenomeContigMeta } from './GenomeContigMeta';
import { GenomeFeatureTooltip } from './GenomeFeatureTooltip';
import { GenomeLegend } from './GenomeLegend';
import { readTracks } from './genomeOffThread';
import { useTrackView } from './useTrackView';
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
  const { track, view, measured, width, dragging, pointer, zoomAtMiddle, reset } =
    useTrackView(contig);
  const [hovered, setHovered] = useState<{ index: number; x: number; y: number } | null>(null);

  const drawn = useMemo(
    () => (measured === null ? [] : drawnFeatures(features, rows, view, measured, MAX_ROWS)),
    [features, rows, view, measured],
  );
  const span = view.end - view.start;
  const xOf = (position: number) => ((position - view.start) / span) * width;
  const shownRows = Math.min(MAX_ROWS, rowCount);
  const drawingHeight = RULER + shownRows * ROW + 8;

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
        <GenomeContigMeta
          contig={contig}
          contigs={contigs}
          view={view}
          featureCount={features.length}
          onContig={onContig}
        />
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
            onClick={reset}
          />
        </span>
      }
      footer={footer}
    >
      <GenomeLegend categories={categories} format={format} />
      <div
        ref={track}
        className="genome-viewer__track"
        data-dragging={dragging || undefined}
        {...pointer}
      >
        <svg width={width} height={drawingHeight} role="img" aria-label={contig.name}>
          <line className="science-chart__axis" x1={0} x2={width} y1={RULER - 8} y2={RULER - 8} />
          {rulerLabels(view, width, formatNumber).map(({ tick, x, anchor, text }) => (
            <g key={tick}>
              <line className="science-chart__axis" x1={x} x2={x} y1={RULER - 13} y2={RULER - 8} />
              <text
                className="genome-viewer__tick"
                x={anchor === 'end' ? x - 3 : x + 3}
                y={RULER - 15}
                textAnchor={anchor}
              >
                {text}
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
          <GenomeFeatureTooltip
            feature={hoveredFeature}
            x={hovered.x}
            y={hovered.y}
            width={width}
          />
        )}
      </div>
    </ViewerFrame>
  );
}
