// The pixels of a PNG as WebDriver's screenshots give them (8 bits, RGB or RGBA, not interlaced).
import { inflateSync } from 'node:zlib';

/** {width, height, channels, rows}: each row a Buffer of `width * channels` bytes. */
export function decodePng(png) {
  let offset = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  while (offset < png.length) {
    const length = png.readUInt32BE(offset);
    const type = png.toString('ascii', offset + 4, offset + 8);
    const body = png.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      channels = body[9] === 6 ? 4 : 3;
    }
    if (type === 'IDAT') data.push(body);
    offset += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = [];
  let above = Buffer.alloc(stride);
  for (let y = 0; y < height; y += 1) {
    const start = y * (stride + 1);
    const filter = raw[start];
    const row = Buffer.from(raw.subarray(start + 1, start + 1 + stride));
    for (let x = 0; x < stride; x += 1) {
      const left = x >= channels ? row[x - channels] : 0;
      const up = above[x];
      const corner = x >= channels ? above[x - channels] : 0;
      const guess = left + up - corner;
      const [toLeft, toUp, toCorner] = [left, up, corner].map((value) => Math.abs(guess - value));
      const paeth = toLeft <= toUp && toLeft <= toCorner ? left : toUp <= toCorner ? up : corner;
      row[x] = (row[x] + [0, left, up, (left + up) >> 1, paeth][filter]) & 0xff;
    }
    rows.push(row);
    above = row;
  }
  return { width, height, channels, rows };
}

/** The longest stretch of pixels in one row that stand out from the colour of the last pixel. */
export function longestInkRun({ width, channels, rows }) {
  const last = rows.at(-1);
  const background = [...last.subarray((width - 1) * channels, (width - 1) * channels + 3)];
  let longest = 0;
  for (const row of rows) {
    let run = 0;
    for (let x = 0; x < width; x += 1) {
      const distance = background.reduce((sum, value, c) => sum + Math.abs(row[x * channels + c] - value), 0);
      run = distance > 120 ? run + 1 : 0;
      longest = Math.max(longest, run);
    }
  }
  return longest;
}
