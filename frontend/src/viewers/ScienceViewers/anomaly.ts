// Reading a latitude-longitude grid of anomalies, from a list of cells or a labelled grid, and the
// diverging colour scale and graticule it is drawn with.
import { clamp } from '../../core/clamp';

export interface AnomalyGrid {
  lats: number[];
  lons: number[];
  /** Per latitude, per longitude; NaN where the file holds no value. */
  values: Float64Array[];
  min: number;
  max: number;
  absMax: number;
  unit?: string;
}

/** A grid is drawn one canvas pixel per cell: beyond this many cells the file is refused. */
export const CELL_LIMIT = 4_000_000;

const finite = (cell: string | undefined): number | undefined => {
  if (cell === undefined || cell.trim() === '') return undefined;
  const value = Number(cell);
  return Number.isFinite(value) ? value : undefined;
};

function rowsOf(text: string): string[][] {
  return text
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter((line) => line !== '' && !line.startsWith('#'))
    .map((line) => line.split(/[,\t;]/).map((cell) => cell.trim()));
}

const isLatitude = (cell: string) => {
  const lower = cell.toLowerCase();
  return lower.startsWith('lat') || lower.endsWith('latitude');
};
const isLongitude = (cell: string) => {
  const lower = cell.toLowerCase();
  return (
    lower.startsWith('lon') ||
    lower.includes('lng') ||
    lower.includes('long') ||
    lower.endsWith('longitude')
  );
};
const VALUE_WORDS = ['anom', 'value', 'temp', 'deviation', 'delta'];

interface Cell {
  lat: number;
  lon: number;
  value: number;
}

function buildGrid(
  cells: Cell[],
  lats: Set<number>,
  lons: Set<number>,
  unit?: string,
): AnomalyGrid {
  const latAxis = [...lats].sort((a, b) => a - b);
  const lonAxis = [...lons].sort((a, b) => a - b);
  if (latAxis.length * lonAxis.length > CELL_LIMIT)
    throw new Error(
      `grid of ${lonAxis.length} × ${latAxis.length} cells is larger than the ${CELL_LIMIT.toLocaleString('en')} cells that can be drawn`,
    );
  const latIndex = new Map(latAxis.map((lat, index) => [lat, index]));
  const lonIndex = new Map(lonAxis.map((lon, index) => [lon, index]));
  const values = latAxis.map(() => new Float64Array(lonAxis.length).fill(NaN));
  let min = Infinity;
  let max = -Infinity;
  for (const cell of cells) {
    values[latIndex.get(cell.lat)!]![lonIndex.get(cell.lon)!] = cell.value;
    min = Math.min(min, cell.value);
    max = Math.max(max, cell.value);
  }
  if (cells.length === 0) min = max = 0;
  return {
    lats: latAxis,
    lons: lonAxis,
    values,
    min,
    max,
    absMax: Math.max(Math.abs(min), Math.abs(max)) || 1,
    ...(unit !== undefined ? { unit } : {}),
  };
}

export function readAnomaly(text: string): AnomalyGrid {
  const rows = rowsOf(text);
  if (rows.length < 2) throw new Error('no grid data');
  const header = rows[0]!;
  const latColumn = header.findIndex(isLatitude);
  const lonColumn = header.findIndex(isLongitude);
  const lats = new Set<number>();
  const lons = new Set<number>();
  const cells: Cell[] = [];
  if (latColumn >= 0 && lonColumn >= 0) {
    const others = header
      .map((_, index) => index)
      .filter((i) => i !== latColumn && i !== lonColumn);
    const named = others.find((i) =>
      VALUE_WORDS.some((word) => header[i]!.toLowerCase().includes(word)),
    );
    const valueColumn = named ?? others[0];
    if (valueColumn === undefined) throw new Error('no value column in the anomaly CSV');
    for (const row of rows.slice(1)) {
      const lat = finite(row[latColumn]);
      const lon = finite(row[lonColumn]);
      if (lat === undefined || lon === undefined) continue;
      lats.add(lat);
      lons.add(lon);
      // An empty cell is a missing measurement, not an anomaly of zero.
      const value = finite(row[valueColumn]);
      if (value !== undefined) cells.push({ lat, lon, value });
    }
    if (cells.length === 0) throw new Error('anomaly CSV has no finite values');
    return buildGrid(cells, lats, lons, header[valueColumn]);
  }
  const columnLons = header.slice(1).map(finite);
  if (columnLons.length === 0 || columnLons.some((lon) => lon === undefined))
    throw new Error('unrecognized anomaly format (need lat/lon columns or a labeled grid)');
  for (const lon of columnLons) lons.add(lon!);
  for (const row of rows.slice(1)) {
    const lat = finite(row[0]);
    if (lat === undefined) continue;
    lats.add(lat);
    columnLons.forEach((lon, index) => {
      const value = finite(row[index + 1]);
      if (value !== undefined) cells.push({ lat, lon: lon!, value });
    });
  }
  if (cells.length === 0) throw new Error('labeled grid has no finite values');
  return buildGrid(cells, lats, lons);
}

type Rgb = [number, number, number];
const NEUTRAL: Rgb = [247, 247, 247];
const BLUE: Rgb = [33, 102, 172];
const RED: Rgb = [178, 24, 43];
export const MISSING: Rgb = [210, 210, 210];

export function anomalyColour(value: number, absMax: number): Rgb {
  if (!Number.isFinite(value)) return MISSING;
  const t = clamp(value / absMax, -1, 1);
  const towards = t < 0 ? BLUE : RED;
  const amount = Math.abs(t);
  return NEUTRAL.map((c, i) => Math.round(c + (towards[i]! - c) * amount)) as Rgb;
}

export function graticuleStep(span: number): number {
  return [10, 15, 30, 45, 60, 90].find((step) => span / step <= 8) ?? 90;
}

export function longitudeLabel(lon: number): string {
  const wrapped = ((((lon + 180) % 360) + 360) % 360) - 180;
  const value = Math.abs(lon) === 180 ? 180 : wrapped;
  const magnitude = Math.abs(value);
  if (value === 0 || magnitude === 180) return `${magnitude}°`;
  return `${magnitude}°${value > 0 ? 'E' : 'W'}`;
}

export function latitudeLabel(lat: number): string {
  if (lat === 0) return '0°';
  return `${Math.abs(lat)}°${lat > 0 ? 'N' : 'S'}`;
}

/** The index of the axis value nearest to v (the first one on ties). */
export function nearestIndex(axis: number[], v: number): number {
  let best = 0;
  for (let i = 1; i < axis.length; i += 1)
    if (Math.abs(axis[i]! - v) < Math.abs(axis[best]! - v)) best = i;
  return best;
}
