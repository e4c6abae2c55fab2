// Reading the primary header and data unit of a FITS file, and the colour scales its image is drawn
// with. Extensions are never read.
import { clamp } from '../../core/clamp';

export type FitsValue = number | string | boolean;
export type FitsHeader = Map<string, FitsValue>;

export interface FitsWcs {
  ctype1?: string;
  ctype2?: string;
  crval1?: number;
  crval2?: number;
  crpix1?: number;
  crpix2?: number;
  cdelt1?: number;
  cdelt2?: number;
}

export interface FitsImage {
  kind: 'image';
  width: number;
  height: number;
  data: Float32Array;
  min: number;
  max: number;
  lo: number;
  hi: number;
  bunit?: string;
  object?: string;
  wcs: FitsWcs;
  header: FitsHeader;
}

export interface FitsSpectrum {
  kind: 'spectrum';
  length: number;
  data: Float32Array;
  x0: number;
  dx: number;
  ctype1?: string;
  bunit?: string;
  header: FitsHeader;
}

const BLOCK = 2880;
const CARD = 80;

/** The value of one card: its text from the 11th character, its comment removed. */
export function cardValue(card: string): FitsValue {
  let text = card.slice(10);
  for (let i = 0; i < text.length; i += 1) {
    if (text[i] !== '/') continue;
    const quotesAfter = text.slice(i + 1).split("'").length - 1;
    if (quotesAfter % 2 === 0) {
      text = text.slice(0, i);
      break;
    }
  }
  text = text.trim();
  if (text.startsWith("'")) {
    const close = text.indexOf("'", 1);
    return (close < 0 ? text.slice(1) : text.slice(1, close)).trim();
  }
  if (text === 'T') return true;
  if (text === 'F') return false;
  const number = text === '' ? NaN : Number(text);
  return Number.isFinite(number) ? number : text;
}

function readHeader(bytes: Uint8Array): { header: FitsHeader; dataStart: number } {
  const header: FitsHeader = new Map();
  const decoder = new TextDecoder('latin1');
  for (let offset = 0; ; offset += BLOCK) {
    if (offset >= bytes.length) throw new Error('FITS: no END card found');
    let ended = false;
    for (let card = 0; card < BLOCK / CARD; card += 1) {
      const start = offset + card * CARD;
      if (start >= bytes.length) break;
      const text = decoder.decode(bytes.subarray(start, Math.min(start + CARD, bytes.length)));
      const keyword = text.slice(0, 8).trim();
      if (keyword === 'END') ended = true;
      else if (keyword !== '' && text[8] === '=') header.set(keyword, cardValue(text));
    }
    if (ended) return { header, dataStart: offset + BLOCK };
  }
}

const numberOf = (header: FitsHeader, key: string, fallback: number) => {
  const value = header.get(key);
  return typeof value === 'number' ? value : fallback;
};
const optionalNumber = (header: FitsHeader, key: string) => {
  const value = header.get(key);
  return typeof value === 'number' ? value : undefined;
};
const optionalText = (header: FitsHeader, key: string) => {
  const value = header.get(key);
  return typeof value === 'string' ? value : undefined;
};

type RawReader = (view: DataView, offset: number) => number;
const RAW: Record<number, RawReader> = {
  8: (view, offset) => view.getUint8(offset),
  16: (view, offset) => view.getInt16(offset),
  32: (view, offset) => view.getInt32(offset),
  64: (view, offset) => Number(view.getBigInt64(offset)),
  [-32]: (view, offset) => view.getFloat32(offset),
  [-64]: (view, offset) => view.getFloat64(offset),
};

/** An axis length as a count of values; anything else is refused before it is allocated. */
function axisLength(header: FitsHeader, key: string): number {
  const value = numberOf(header, key, 0);
  if (!Number.isInteger(value) || value < 0) throw new Error(`FITS: ${key} invalid (${value})`);
  return value;
}

function readValues(
  bytes: Uint8Array,
  header: FitsHeader,
  dataStart: number,
  count: number,
  blank?: number,
): Float32Array {
  const bitpix = numberOf(header, 'BITPIX', 0);
  const read = RAW[bitpix];
  if (!read) throw new Error(`FITS: unsupported BITPIX ${bitpix}`);
  const size = Math.abs(bitpix) / 8;
  // A header may claim any size: it is held against the bytes there are before anything is made.
  const available = Math.max(0, bytes.length - dataStart);
  if (count * size > available)
    throw new RangeError(
      `FITS: the data unit needs ${count * size} bytes but the file holds ${available}`,
    );
  const zero = numberOf(header, 'BZERO', 0);
  const scale = numberOf(header, 'BSCALE', 1);
  const view = new DataView(bytes.buffer, bytes.byteOffset + dataStart, count * size);
  const data = new Float32Array(count);
  for (let i = 0; i < count; i += 1) {
    const raw = read(view, i * size);
    data[i] = blank !== undefined && raw === blank ? NaN : zero + scale * raw;
  }
  return data;
}

export function displayLimits(data: Float32Array): {
  min: number;
  max: number;
  lo: number;
  hi: number;
} {
  let min = Infinity;
  let max = -Infinity;
  for (const value of data) {
    if (!Number.isFinite(value)) continue;
    if (value < min) min = value;
    if (value > max) max = value;
  }
  const step = Math.max(1, Math.floor(data.length / 20000));
  const sample: number[] = [];
  for (let i = 0; i < data.length; i += step) if (Number.isFinite(data[i])) sample.push(data[i]!);
  if (sample.length === 0) return { min: 0, max: 1, lo: 0, hi: 1 };
  sample.sort((a, b) => a - b);
  const percentile = (p: number) =>
    sample[Math.min(sample.length - 1, Math.max(0, Math.floor(p * (sample.length - 1))))]!;
  let lo = percentile(0.01);
  let hi = percentile(0.99);
  if (lo === hi) {
    lo = min;
    hi = max === min ? min + 1 : max;
  }
  return { min, max, lo, hi };
}

export function readFits(bytes: Uint8Array): FitsImage | FitsSpectrum {
  if (new TextDecoder('latin1').decode(bytes.subarray(0, 6)) !== 'SIMPLE')
    throw new Error('FITS: missing SIMPLE header');
  const { header, dataStart } = readHeader(bytes);
  const naxis = numberOf(header, 'NAXIS', 0);
  if (naxis < 1) throw new Error('FITS: primary HDU has no data (NAXIS=0)');
  if (naxis === 1) {
    const length = axisLength(header, 'NAXIS1');
    const data = readValues(bytes, header, dataStart, length);
    const crval = numberOf(header, 'CRVAL1', 1);
    const crpix = numberOf(header, 'CRPIX1', 1);
    const cdelt = numberOf(header, 'CDELT1', 1);
    const ctype1 = optionalText(header, 'CTYPE1');
    const bunit = optionalText(header, 'BUNIT');
    return {
      kind: 'spectrum',
      length,
      data,
      x0: crval + (1 - crpix) * cdelt,
      dx: cdelt,
      ...(ctype1 !== undefined ? { ctype1 } : {}),
      ...(bunit !== undefined ? { bunit } : {}),
      header,
    };
  }
  const width = axisLength(header, 'NAXIS1');
  const height = axisLength(header, 'NAXIS2');
  const data = readValues(
    bytes,
    header,
    dataStart,
    width * height,
    optionalNumber(header, 'BLANK'),
  );
  const wcs: FitsWcs = {};
  for (const key of ['ctype1', 'ctype2'] as const) {
    const value = optionalText(header, key.toUpperCase());
    if (value !== undefined) wcs[key] = value;
  }
  for (const key of ['crval1', 'crval2', 'crpix1', 'crpix2', 'cdelt1', 'cdelt2'] as const) {
    const value = optionalNumber(header, key.toUpperCase());
    if (value !== undefined) wcs[key] = value;
  }
  const bunit = optionalText(header, 'BUNIT');
  const object = optionalText(header, 'OBJECT');
  return {
    kind: 'image',
    width,
    height,
    data,
    ...displayLimits(data),
    ...(bunit !== undefined ? { bunit } : {}),
    ...(object !== undefined ? { object } : {}),
    wcs,
    header,
  };
}

export type Stretch = 'linear' | 'log' | 'asinh';
export type ColourMap = 'magma' | 'viridis' | 'gray';
export const STRETCHES: Stretch[] = ['linear', 'log', 'asinh'];
export const COLOUR_MAPS: ColourMap[] = ['magma', 'viridis', 'gray'];

export function stretch(t: number, kind: Stretch): number {
  if (kind === 'log') return Math.log(1 + 1000 * t) / Math.log(1001);
  if (kind === 'asinh') return Math.asinh(10 * t) / Math.asinh(10);
  return t;
}

type Rgb = [number, number, number];
const STOPS: Record<ColourMap, Rgb[]> = {
  magma: [
    [0, 0, 4],
    [40, 11, 84],
    [101, 21, 110],
    [159, 42, 99],
    [212, 72, 66],
    [245, 125, 21],
    [250, 193, 39],
    [252, 253, 191],
  ],
  viridis: [
    [68, 1, 84],
    [59, 82, 139],
    [33, 145, 140],
    [94, 201, 98],
    [253, 231, 37],
  ],
  gray: [
    [0, 0, 0],
    [255, 255, 255],
  ],
};

export function colourAt(x: number, map: ColourMap): Rgb {
  const stops = STOPS[map];
  const position = clamp(x, 0, 1) * (stops.length - 1);
  const index = Math.min(stops.length - 2, Math.floor(position));
  const fraction = position - index;
  const a = stops[index]!;
  const b = stops[index + 1]!;
  return [0, 1, 2].map((c) => Math.round(a[c]! + (b[c]! - a[c]!) * fraction)) as Rgb;
}

/** The stretched position 0…1 of a value between the display limits. */
export function scaled(value: number, lo: number, hi: number, kind: Stretch): number {
  const t = clamp((value - lo) / (hi - lo || 1), 0, 1);
  return stretch(t, kind);
}

/** The sky position of a pixel (x, y counted from 0, y from the bottom), when the header has one. */
export function skyPosition(
  wcs: FitsWcs,
  x: number,
  y: number,
): { ra: number; dec: number } | null {
  const { crval1, crval2, crpix1, crpix2 } = wcs;
  if (crval1 === undefined || crval2 === undefined || crpix1 === undefined || crpix2 === undefined)
    return null;
  const cdelt1 = wcs.cdelt1 ?? 1;
  const cdelt2 = wcs.cdelt2 ?? 1;
  const dec = crval2 + (y + 1 - crpix2) * cdelt2;
  const cosine = Math.cos((dec * Math.PI) / 180) || 1;
  const ra = crval1 + ((x + 1 - crpix1) * cdelt1) / cosine;
  return { ra: ((ra % 360) + 360) % 360, dec };
}

export function skyText(position: { ra: number; dec: number }): string {
  const sign = position.dec >= 0 ? '+' : '';
  return `RA ${position.ra.toFixed(4)}°, Dec ${sign}${position.dec.toFixed(4)}°`;
}

/** The image's pixels as RGBA rows, top row first, through a colour map and stretch. */
export function imagePixels(
  image: FitsImage,
  map: ColourMap,
  kind: Stretch,
): Uint8ClampedArray<ArrayBuffer> {
  const pixels = new Uint8ClampedArray(image.width * image.height * 4);
  // A table of 256 colours keeps a large image quick to recolour.
  const table = Array.from({ length: 256 }, (_, i) => colourAt(i / 255, map));
  for (let row = 0; row < image.height; row += 1) {
    const dataRow = image.height - 1 - row;
    for (let column = 0; column < image.width; column += 1) {
      const value = image.data[dataRow * image.width + column]!;
      const at = (row * image.width + column) * 4;
      const colour = Number.isFinite(value)
        ? table[Math.round(scaled(value, image.lo, image.hi, kind) * 255)]!
        : ([0, 0, 0] as const);
      pixels[at] = colour[0];
      pixels[at + 1] = colour[1];
      pixels[at + 2] = colour[2];
      pixels[at + 3] = 255;
    }
  }
  return pixels;
}
