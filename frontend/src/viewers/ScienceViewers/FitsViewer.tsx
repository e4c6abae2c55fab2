import { useEffect, useMemo, useRef, useState, type PointerEvent } from 'react';
import { useTranslation } from 'react-i18next';
import {
  COLOUR_MAPS,
  colourAt,
  scaled,
  skyPosition,
  skyText,
  STRETCHES,
  type ColourMap,
  type FitsImage,
  type FitsSpectrum,
  type Stretch,
} from './fits';
import { openFits, type FitsReader, type Pixels } from './fitsOffThread';
import { paintInBands } from './paintInBands';
import {
  chartPoint,
  Choice,
  errorMessage,
  QUARTERS,
  significant,
  ViewerFailure,
  ViewerFrame,
} from './ViewerParts';

export interface FitsViewerProps {
  filename: string;
  bytes: Uint8Array;
}

export default function FitsViewer({ filename, bytes }: FitsViewerProps) {
  const { t } = useTranslation('inspector');
  const [read, setRead] = useState<
    { fits: FitsImage | FitsSpectrum; reader: FitsReader } | { error: unknown } | null
  >(null);
  useEffect(() => {
    const reader = openFits(bytes);
    reader.read.then(
      (fits) => setRead({ fits, reader }),
      (error: unknown) => setRead({ error }),
    );
    return reader.close;
  }, [bytes]);
  if (!read) return null;
  if ('error' in read)
    return (
      <ViewerFailure
        text={t('fits.readError', { error: errorMessage(read.error) ?? t('fits.unknownFormat') })}
      />
    );
  return read.fits.kind === 'image' ? (
    <FitsImageView filename={filename} image={read.fits} reader={read.reader} />
  ) : (
    <FitsSpectrumView filename={filename} spectrum={read.fits} />
  );
}

/** Resolves false when the viewer moved on before the last band was in. */
function paint(
  canvas: HTMLCanvasElement | null,
  width: number,
  pixels: Pixels,
  stopped: () => boolean,
): Promise<boolean> {
  const context = canvas?.getContext('2d');
  if (!canvas || !context || pixels.length === 0) return Promise.resolve(!stopped());
  return paintInBands(context, new ImageData(pixels, width, pixels.length / 4 / width), stopped);
}

function ColourBar({ map, kind }: { map: ColourMap; kind: Stretch }) {
  const bar = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const context = bar.current?.getContext('2d');
    if (!context) return;
    for (let x = 0; x < 160; x += 1) {
      const [r, g, b] = colourAt(scaled(x / 159, 0, 1, kind), map);
      context.fillStyle = `rgb(${r} ${g} ${b})`;
      context.fillRect(x, 0, 1, 10);
    }
  }, [map, kind]);
  return <canvas ref={bar} width={160} height={10} aria-hidden="true" />;
}

function FitsImageView({
  filename,
  image,
  reader,
}: {
  filename: string;
  image: FitsImage;
  reader: FitsReader;
}) {
  const { t } = useTranslation('inspector');
  const [map, setMap] = useState<ColourMap>('magma');
  const [kind, setKind] = useState<Stretch>('linear');
  const [hovered, setHovered] = useState<{ x: number; y: number } | null>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  // The colours the canvas shows, which arrive from the worker a moment after a choice.
  const [painted, setPainted] = useState<string | null>(null);
  useEffect(() => {
    let stopped = false;
    reader
      .colour(map, kind)
      .then((pixels) => paint(canvas.current, image.width, pixels, () => stopped))
      .then(
        (done) => done && setPainted(`${map} ${kind}`),
        () => undefined,
      );
    return () => {
      stopped = true;
    };
  }, [reader, image, map, kind]);

  const onMove = (event: PointerEvent<HTMLCanvasElement>) => {
    // The canvas keeps the image's proportions inside its box: find the drawn part.
    const box = event.currentTarget.getBoundingClientRect();
    const scale = Math.min(box.width / image.width, box.height / image.height);
    const left = box.left + (box.width - image.width * scale) / 2;
    const top = box.top + (box.height - image.height * scale) / 2;
    const x = Math.floor(((event.clientX - left) / (image.width * scale)) * image.width);
    const fromTop = Math.floor(((event.clientY - top) / (image.height * scale)) * image.height);
    if (x < 0 || x >= image.width || fromTop < 0 || fromTop >= image.height) setHovered(null);
    else setHovered({ x, y: image.height - 1 - fromTop });
  };

  const sky = hovered && skyPosition(image.wcs, hovered.x, hovered.y);
  const footer = hovered ? (
    <>
      {t('fits.pixelValue', {
        x: hovered.x,
        y: hovered.y,
        value: significant(image.data[hovered.y * image.width + hovered.x]!, 5),
      })}
      {sky && ` · ${skyText(sky)}`}
    </>
  ) : (
    t('fits.hoverHintImage')
  );
  const meta = [`${image.width}×${image.height}`, image.bunit].filter(Boolean).join(' · ');
  return (
    <ViewerFrame
      title={filename}
      meta={meta}
      dark="#0f0f14"
      label={filename}
      controls={
        <>
          <Choice
            options={STRETCHES}
            value={kind}
            label={t('fits.stretchLabel')}
            text={(option) => t(`fits.stretch.${option}`)}
            onChange={setKind}
          />
          <Choice
            options={COLOUR_MAPS}
            value={map}
            label={t('fits.colormapLabel')}
            text={(option) => t(`fits.colormap.${option}`)}
            onChange={setMap}
          />
        </>
      }
      footer={footer}
    >
      <div className="fits-viewer__stage">
        <canvas
          ref={canvas}
          width={image.width}
          height={image.height}
          aria-label={image.object ?? filename}
          data-painted={painted ?? undefined}
          onPointerMove={onMove}
          onPointerLeave={() => setHovered(null)}
        />
      </div>
      <div className="science-colour-bar">
        <span>{significant(image.lo, 3)}</span>
        <ColourBar map={map} kind={kind} />
        <span>
          {significant(image.hi, 3)}
          {image.bunit ? ` ${image.bunit}` : ''}
        </span>
      </div>
    </ViewerFrame>
  );
}

const SPECTRUM = { width: 640, height: 320, left: 56, right: 16, top: 16, bottom: 40 };

function FitsSpectrumView({ filename, spectrum }: { filename: string; spectrum: FitsSpectrum }) {
  const { t } = useTranslation('inspector');
  const [hovered, setHovered] = useState<number | null>(null);
  const { width, height, left, right, top, bottom } = SPECTRUM;
  const plotWidth = width - left - right;
  const plotHeight = height - top - bottom;
  const { data, length } = spectrum;
  const { min, max } = useMemo(() => {
    let low = Infinity;
    let high = -Infinity;
    for (const value of data)
      if (Number.isFinite(value)) {
        low = Math.min(low, value);
        high = Math.max(high, value);
      }
    return low <= high ? { min: low, max: high } : { min: 0, max: 1 };
  }, [data]);
  const span = max - min || 1;
  const xAt = (i: number) => left + (i / (length - 1 || 1)) * plotWidth;
  const yAt = (value: number) => top + plotHeight - ((value - min) / span) * plotHeight;
  const path = useMemo(() => {
    const parts: string[] = [];
    let pen = 'M';
    for (let i = 0; i < length; i += 1) {
      const value = data[i]!;
      if (!Number.isFinite(value)) {
        pen = 'M';
        continue;
      }
      parts.push(`${pen}${xAt(i).toFixed(2)},${yAt(value).toFixed(2)}`);
      pen = 'L';
    }
    return parts.join('');
    // The scales follow from the data alone.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [data, length, min, span]);
  const axisTitle =
    (spectrum.ctype1 ?? t('fits.axisSampleFallback')) +
    (spectrum.dx !== 1 ? ` (${significant(spectrum.x0, 4)} + ${spectrum.dx}·i)` : '');

  const onMove = (event: PointerEvent<SVGSVGElement>) => {
    const { x } = chartPoint(event, width, height);
    const index = Math.round(((x - left) / plotWidth) * (length - 1));
    setHovered(Math.min(length - 1, Math.max(0, index)));
  };
  const footer =
    hovered === null
      ? t('fits.hoverHintSpectrum')
      : `${spectrum.ctype1 ?? 'x'} = ${significant(spectrum.x0 + spectrum.dx * hovered, 6)} · ${t('fits.value')} = ${significant(data[hovered]!, 5)}`;
  return (
    <ViewerFrame
      title={filename}
      meta={t('fits.spectrumSummary', { count: length })}
      label={filename}
      footer={footer}
    >
      <svg
        className="science-chart"
        viewBox={`0 0 ${width} ${height}`}
        role="img"
        aria-label={t('fits.spectrumSummary', { count: length })}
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
              {significant(min + span * q, 3)}
            </text>
          </g>
        ))}
        <path d={path} fill="none" stroke="var(--series-1)" strokeWidth={1.6} />
        {hovered !== null && Number.isFinite(data[hovered]) && (
          <g>
            <line
              x1={xAt(hovered)}
              x2={xAt(hovered)}
              y1={top}
              y2={top + plotHeight}
              stroke="var(--muted)"
              strokeDasharray="3 3"
            />
            <circle cx={xAt(hovered)} cy={yAt(data[hovered]!)} r={3.5} fill="var(--series-1)" />
          </g>
        )}
        <text
          className="science-chart__title"
          x={left + plotWidth / 2}
          y={height - 8}
          textAnchor="middle"
        >
          {axisTitle}
        </text>
        <text
          className="science-chart__title"
          transform={`translate(14 ${top + plotHeight / 2}) rotate(-90)`}
          textAnchor="middle"
        >
          {spectrum.bunit ?? t('fits.value')}
        </text>
      </svg>
    </ViewerFrame>
  );
}
