import { useEffect, useMemo, useRef, useState, type PointerEvent } from 'react';
import { useTranslation } from 'react-i18next';
import {
  anomalyColour,
  graticuleStep,
  latitudeLabel,
  longitudeLabel,
  nearestIndex,
  readAnomaly,
  type AnomalyGrid,
} from './anomaly';
import { chartPoint, errorMessage, significant, ViewerFailure, ViewerFrame } from './ViewerParts';

export interface AnomalyViewerProps {
  filename: string;
  text: string;
}

const BOX_WIDTH = 720;
const MARGIN_LEFT = 40;
const MARGIN_RIGHT = 8;
const MARGIN_BOTTOM = 22;

/** The map as a picture of one pixel per grid cell. */
function paint(grid: AnomalyGrid): string {
  const width = grid.lons.length;
  const height = grid.lats.length;
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  if (!context) return '';
  const pixels = context.createImageData(width, height);
  for (let row = 0; row < height; row += 1) {
    // North up: the largest latitude is the top row.
    const values = grid.values[height - 1 - row]!;
    for (let column = 0; column < width; column += 1) {
      const [r, g, b] = anomalyColour(values[column]!, grid.absMax);
      const at = (row * width + column) * 4;
      pixels.data[at] = r;
      pixels.data[at + 1] = g;
      pixels.data[at + 2] = b;
      pixels.data[at + 3] = 255;
    }
  }
  context.putImageData(pixels, 0, 0);
  return canvas.toDataURL();
}

function ColourBar({ grid }: { grid: AnomalyGrid }) {
  const bar = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const context = bar.current?.getContext('2d');
    if (!context) return;
    for (let x = 0; x < 180; x += 1) {
      const [r, g, b] = anomalyColour((x / 179) * 2 - 1, 1);
      context.fillStyle = `rgb(${r} ${g} ${b})`;
      context.fillRect(x, 0, 1, 10);
    }
  }, []);
  return (
    <div className="science-colour-bar anomaly-viewer__bar">
      <span>−{significant(grid.absMax, 3)}</span>
      <canvas ref={bar} width={180} height={10} style={{ width: 180 }} aria-hidden="true" />
      <span>
        +{significant(grid.absMax, 3)}
        {grid.unit ? ` ${grid.unit}` : ''}
      </span>
    </div>
  );
}

export default function AnomalyViewer({ filename, text }: AnomalyViewerProps) {
  const { t } = useTranslation('inspector');
  const [hovered, setHovered] = useState<{ lat: number; lon: number } | null>(null);
  const read = useMemo(() => {
    try {
      return { grid: readAnomaly(text) };
    } catch (error) {
      return { error: errorMessage(error) ?? t('anomaly.unknownFormat') };
    }
  }, [text, t]);
  const grid = 'grid' in read ? read.grid : null;
  const picture = useMemo(() => (grid ? paint(grid) : ''), [grid]);
  if (!grid) return <ViewerFailure text={t('anomaly.readError', { error: read.error })} />;

  const { lats, lons } = grid;
  const latMin = lats[0]!;
  const latMax = lats[lats.length - 1]!;
  const lonMin = lons[0]!;
  const lonMax = lons[lons.length - 1]!;
  const latSpan = latMax - latMin || 1;
  const lonSpan = lonMax - lonMin || 1;
  const boxHeight = Math.max(180, Math.round((BOX_WIDTH * latSpan) / lonSpan));
  const cellWidth = BOX_WIDTH / lons.length;
  const cellHeight = boxHeight / lats.length;
  // Each value sits at the centre of its cell.
  const xOfLon = (lon: number) =>
    lons.length === 1
      ? BOX_WIDTH / 2
      : cellWidth / 2 + ((lon - lonMin) / lonSpan) * (BOX_WIDTH - cellWidth);
  const yOfLat = (lat: number) =>
    lats.length === 1
      ? boxHeight / 2
      : cellHeight / 2 + ((latMax - lat) / latSpan) * (boxHeight - cellHeight);
  const lonStep = graticuleStep(lonSpan);
  const latStep = graticuleStep(latSpan);
  const multiples = (from: number, to: number, step: number) => {
    const found: number[] = [];
    for (let v = Math.ceil(from / step) * step; v <= to; v += step) found.push(v);
    return found;
  };

  const onMove = (event: PointerEvent<SVGRectElement>) => {
    // The map's own box, wherever the drawing sits inside the element.
    const { x, y } = chartPoint(event, BOX_WIDTH, boxHeight);
    const lon = lonMin + ((x - cellWidth / 2) / (BOX_WIDTH - cellWidth || 1)) * lonSpan;
    const lat = latMax - ((y - cellHeight / 2) / (boxHeight - cellHeight || 1)) * latSpan;
    setHovered({ lat: lats[nearestIndex(lats, lat)]!, lon: lons[nearestIndex(lons, lon)]! });
  };
  let footer: string = t('anomaly.hoverHint');
  if (hovered) {
    const value = grid.values[lats.indexOf(hovered.lat)]![lons.indexOf(hovered.lon)]!;
    const shown = Number.isFinite(value)
      ? `${value > 0 ? '+' : ''}${significant(value, 3)}`
      : t('anomaly.noData');
    footer = `${latitudeLabel(hovered.lat)}, ${longitudeLabel(hovered.lon)} · ${shown}`;
  }
  return (
    <ViewerFrame
      title={filename}
      label={filename}
      dark="#0f1320"
      meta={[`${lons.length}×${lats.length} ${t('anomaly.gridLabel')}`, grid.unit]
        .filter(Boolean)
        .join(' · ')}
      footer={footer}
    >
      <svg
        className="anomaly-viewer__map"
        viewBox={`${-MARGIN_LEFT} 0 ${BOX_WIDTH + MARGIN_LEFT + MARGIN_RIGHT} ${boxHeight + MARGIN_BOTTOM}`}
        role="img"
        aria-label={filename}
      >
        <image
          href={picture}
          x={0}
          y={0}
          width={BOX_WIDTH}
          height={boxHeight}
          preserveAspectRatio="none"
          style={{ imageRendering: 'pixelated' }}
        />
        {multiples(lonMin, lonMax, lonStep).map((lon) => (
          <g key={`lon${lon}`}>
            <line
              x1={xOfLon(lon)}
              x2={xOfLon(lon)}
              y1={0}
              y2={boxHeight}
              stroke="#ffffff"
              strokeOpacity={0.18}
            />
            <text x={xOfLon(lon)} y={boxHeight + 14} textAnchor="middle">
              {longitudeLabel(lon)}
            </text>
          </g>
        ))}
        {multiples(latMin, latMax, latStep).map((lat) => (
          <g key={`lat${lat}`}>
            <line
              x1={0}
              x2={BOX_WIDTH}
              y1={yOfLat(lat)}
              y2={yOfLat(lat)}
              stroke="#ffffff"
              strokeOpacity={0.18}
            />
            <text x={-5} y={yOfLat(lat) + 3} textAnchor="end">
              {latitudeLabel(lat)}
            </text>
          </g>
        ))}
        {hovered && (
          <g stroke="#ffffff" strokeOpacity={0.5} pointerEvents="none">
            <line x1={xOfLon(hovered.lon)} x2={xOfLon(hovered.lon)} y1={0} y2={boxHeight} />
            <line x1={0} x2={BOX_WIDTH} y1={yOfLat(hovered.lat)} y2={yOfLat(hovered.lat)} />
          </g>
        )}
        <rect
          className="anomaly-viewer__cells"
          x={0}
          y={0}
          width={BOX_WIDTH}
          height={boxHeight}
          fill="transparent"
          onPointerMove={onMove}
          onPointerLeave={() => setHovered(null)}
        />
      </svg>
      <ColourBar grid={grid} />
    </ViewerFrame>
  );
}
