import { describe, expect, it } from 'vitest';
import { cardValue, colourAt, displayLimits, readFits, skyPosition, skyText } from './fits';

const card = (text: string) => text.padEnd(80, ' ');

/** A FITS file from its cards and its data bytes, padded to whole blocks. */
function fits(cards: string[], data: Uint8Array = new Uint8Array()): Uint8Array {
  const header = [...cards, 'END'].map(card).join('');
  const headerBytes = new TextEncoder().encode(
    header.padEnd(Math.ceil(header.length / 2880) * 2880),
  );
  const padded = new Uint8Array(Math.ceil(data.length / 2880) * 2880);
  padded.set(data);
  const file = new Uint8Array(headerBytes.length + padded.length);
  file.set(headerBytes);
  file.set(padded, headerBytes.length);
  return file;
}

function int16(values: number[]): Uint8Array {
  const view = new DataView(new ArrayBuffer(values.length * 2));
  values.forEach((value, i) => view.setInt16(i * 2, value));
  return new Uint8Array(view.buffer);
}

function float32(values: number[]): Uint8Array {
  const view = new DataView(new ArrayBuffer(values.length * 4));
  values.forEach((value, i) => view.setFloat32(i * 4, value));
  return new Uint8Array(view.buffer);
}

describe('cardValue', () => {
  it.each([
    ["OBJECT  = 'M31 / core'           / the target", 'M31 / core'],
    ["OBJECT  = 'O''Neil field'", 'O'],
    ["BUNIT   = 'Jy/beam '", 'Jy/beam'],
    ['NAXIS1  =                  512 / width', 512],
    ['CDELT1  =          -2.5E-4', -0.00025],
    ['SIMPLE  =                    T', true],
    ['EXTEND  =                    F / no', false],
    ['DATE    = 2024-01-01', '2024-01-01'],
    ["OPEN    = 'no closing quote", 'no closing quote'],
  ])('%s', (text, value) => {
    expect(cardValue(card(text))).toEqual(value);
  });
});

describe('readFits', () => {
  it('reads the header, ignoring commentary cards and keeping the last of a repeated keyword', () => {
    const image = readFits(
      fits(
        [
          'SIMPLE  =                    T',
          'BITPIX  =                  -32',
          'NAXIS   =                    2',
          'NAXIS1  =                    2',
          'NAXIS2  =                    2',
          "OBJECT  = 'first'",
          "OBJECT  = 'NGC 1/2'            / a slash after the quote",
          'COMMENT   this = not a value',
          'HISTORY   written by hand',
          "BUNIT   = 'K'",
        ],
        float32([1, 2, 3, 4]),
      ),
    );
    expect(image.kind).toBe('image');
    if (image.kind !== 'image') return;
    expect(image.object).toBe('NGC 1/2');
    expect(image.header.has('COMMENT')).toBe(false);
    expect(image.header.has('HISTORY')).toBe(false);
    expect([...image.data]).toEqual([1, 2, 3, 4]);
    expect([image.min, image.max, image.bunit]).toEqual([1, 4, 'K']);
  });

  it('reads unsigned 16-bit data through BZERO, and BLANK as no value', () => {
    const image = readFits(
      fits(
        [
          'SIMPLE  =                    T',
          'BITPIX  =                   16',
          'NAXIS   =                    2',
          'NAXIS1  =                    4',
          'NAXIS2  =                    1',
          'BZERO   =                32768',
          'BLANK   =                   -1',
        ],
        int16([-32768, 0, 32767, -1]),
      ),
    );
    expect([...image.data]).toEqual([0, 32768, 65535, NaN]);
  });

  it('shows the first plane of a cube and keeps the first data row first', () => {
    const image = readFits(
      fits(
        [
          'SIMPLE  =                    T',
          'BITPIX  =                    8',
          'NAXIS   =                    3',
          'NAXIS1  =                    2',
          'NAXIS2  =                    2',
          'NAXIS3  =                    2',
        ],
        new Uint8Array([1, 2, 3, 4, 9, 9, 9, 9]),
      ),
    );
    expect(image.kind === 'image' && [image.width, image.height, ...image.data]).toEqual([
      2, 2, 1, 2, 3, 4,
    ]);
  });

  it('reads a spectrum with its physical axis', () => {
    const spectrum = readFits(
      fits(
        [
          'SIMPLE  =                    T',
          'BITPIX  =                  -32',
          'NAXIS   =                    1',
          'NAXIS1  =                    3',
          'CRVAL1  =               6500.0',
          'CRPIX1  =                  2.0',
          'CDELT1  =                  0.5',
          "CTYPE1  = 'WAVE'",
        ],
        float32([0.5, 1, 0.25]),
      ),
    );
    expect(spectrum).toMatchObject({
      kind: 'spectrum',
      length: 3,
      x0: 6499.5,
      dx: 0.5,
      ctype1: 'WAVE',
    });
  });

  it.each([
    ['not FITS', new TextEncoder().encode('PLAIN text'), 'FITS: missing SIMPLE header'],
    [
      'no END',
      new TextEncoder().encode(card('SIMPLE  =                    T').repeat(36)),
      'FITS: no END card found',
    ],
    [
      'NAXIS 0 with an image in an extension',
      fits([
        'SIMPLE  =                    T',
        'BITPIX  =                    8',
        'NAXIS   =                    0',
      ]),
      'FITS: primary HDU has no data (NAXIS=0)',
    ],
    [
      'an unknown BITPIX',
      fits([
        'SIMPLE  =                    T',
        'BITPIX  =                   24',
        'NAXIS   =                    1',
        'NAXIS1  =                    1',
      ]),
      'FITS: unsupported BITPIX 24',
    ],
    [
      'a header claiming more data than the file holds',
      fits(
        [
          'SIMPLE  =                    T',
          'BITPIX  =                  -64',
          'NAXIS   =                    2',
          'NAXIS1  =                50000',
          'NAXIS2  =                50000',
        ],
        new Uint8Array(16),
      ),
      'FITS: the data unit needs 20000000000 bytes but the file holds 2880',
    ],
  ])('refuses %s', (_, bytes, message) => {
    expect(() => readFits(bytes)).toThrow(message);
  });
});

describe('display', () => {
  it('gives an image of equal values the limits value and value + 1', () => {
    expect(displayLimits(new Float32Array([7, 7, 7, NaN]))).toEqual({
      min: 7,
      max: 7,
      lo: 7,
      hi: 8,
    });
    expect(displayLimits(new Float32Array([NaN]))).toEqual({ min: 0, max: 1, lo: 0, hi: 1 });
  });

  it('takes the 1st and 99th percentiles as the limits', () => {
    const data = new Float32Array(Array.from({ length: 1001 }, (_, i) => i));
    expect(displayLimits(data)).toMatchObject({ min: 0, max: 1000, lo: 10, hi: 990 });
  });

  it('interpolates between colour stops', () => {
    expect(colourAt(0, 'gray')).toEqual([0, 0, 0]);
    expect(colourAt(0.5, 'gray')).toEqual([128, 128, 128]);
    expect(colourAt(1, 'magma')).toEqual([252, 253, 191]);
    expect(colourAt(0.25, 'viridis')).toEqual([59, 82, 139]);
  });

  it('places a pixel on the sky', () => {
    const wcs = { crval1: 10, crval2: 60, crpix1: 1, crpix2: 1, cdelt1: -0.001, cdelt2: 0.001 };
    const position = skyPosition(wcs, 1, 0)!;
    expect(position.dec).toBeCloseTo(60);
    expect(position.ra).toBeCloseTo(10 - 0.002);
    expect(skyText({ ra: -1, dec: -5 })).toBe('RA -1.0000°, Dec -5.0000°');
    expect(
      skyText(
        skyPosition({ crval1: 359.99, crval2: 0, crpix1: 1, crpix2: 1, cdelt1: 0.02 }, 0, 0)!,
      ),
    ).toBe('RA 359.9900°, Dec +0.0000°');
    expect(skyPosition({ crval1: 1, crval2: 2 }, 0, 0)).toBeNull();
  });
});
