// The zip container of Word, Excel and PowerPoint files, checked before a renderer unpacks it.
// The sizes a zip declares are the file's own word; a part of a few kilobytes can inflate to
// gigabytes. Each part is therefore inflated here with a running count that stops at the cap, so
// the work and the memory spent on a hostile file are bounded whatever it claims.
import { xmlDepth } from '../../core/nestingDepth';

/** The most one part of an office file may hold once inflated. */
export const MAX_OFFICE_PART_BYTES = 32 * 1024 * 1024;
/** The most all parts together may hold once inflated. */
export const MAX_OFFICE_TOTAL_BYTES = 128 * 1024 * 1024;

export interface ArchiveEntry {
  name: string;
  method: number;
  compressedSize: number;
  localHeaderOffset: number;
}

const END_OF_DIRECTORY = 0x06054b50;
const ZIP64_LOCATOR = 0x07064b50;
const ZIP64_END_OF_DIRECTORY = 0x06064b50;
const DIRECTORY_ENTRY = 0x02014b50;
const LOCAL_HEADER = 0x04034b50;
const SATURATED_32 = 0xffffffff;
const STORED = 0;
const DEFLATED = 8;
/** Deflate expands at most about 1030 times, so one slice inflates to some 4 MB at worst. */
const INFLATE_SLICE_BYTES = 4 * 1024;

export class PartTooLargeError extends Error {
  constructor(part: string, limit: number) {
    super(`${part} is too large to preview (over ${Math.round(limit / 1048576)} MB unpacked)`);
  }
}

/** A part nested deeper than a renderer that recurses per element can take. */
export class PartTooDeepError extends Error {
  constructor(
    readonly part: string,
    readonly limit: number,
  ) {
    super(`${part} nests more than ${limit} levels deep`);
  }
}

const XML_PART = /\.(xml|rels|vml)$/i;

function damaged(what: string): Error {
  return new Error(`the file is not a readable office document (${what})`);
}

function view(bytes: Uint8Array): DataView {
  return new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
}

function u64(data: DataView, at: number): number {
  const value = data.getBigUint64(at, true);
  if (value > BigInt(Number.MAX_SAFE_INTEGER)) throw damaged('an offset out of range');
  return Number(value);
}

function endOfDirectory(data: DataView): number {
  const lowest = Math.max(0, data.byteLength - 22 - 0xffff);
  for (let at = data.byteLength - 22; at >= lowest; at -= 1)
    if (data.getUint32(at, true) === END_OF_DIRECTORY) return at;
  throw damaged('no zip directory');
}

/** The entries count and directory offset, from the zip64 record where the plain one is full. */
function directoryPlace(data: DataView, end: number): { count: number; offset: number } {
  const count = data.getUint16(end + 10, true);
  const offset = data.getUint32(end + 16, true);
  if (count !== 0xffff && offset !== SATURATED_32) return { count, offset };
  const locator = end - 20;
  if (locator < 0 || data.getUint32(locator, true) !== ZIP64_LOCATOR) throw damaged('zip64');
  const record = u64(data, locator + 8);
  if (record + 56 > data.byteLength || data.getUint32(record, true) !== ZIP64_END_OF_DIRECTORY)
    throw damaged('zip64');
  return { count: u64(data, record + 32), offset: u64(data, record + 48) };
}

/** The zip64 extra field's values for the fields the plain entry left saturated. */
function zip64Extra(
  data: DataView,
  start: number,
  length: number,
  wanted: { compressed: boolean; offset: boolean; uncompressed: boolean },
): { compressed?: number; offset?: number } {
  for (let at = start; at + 4 <= start + length;) {
    const id = data.getUint16(at, true);
    const size = data.getUint16(at + 2, true);
    if (id === 0x0001) {
      let field = at + 4;
      const found: { compressed?: number; offset?: number } = {};
      if (wanted.uncompressed) field += 8;
      if (wanted.compressed) {
        found.compressed = u64(data, field);
        field += 8;
      }
      if (wanted.offset) found.offset = u64(data, field);
      return found;
    }
    at += 4 + size;
  }
  throw damaged('zip64 sizes missing');
}

/** The parts of a zip archive, read from its central directory. */
export function archiveEntries(bytes: Uint8Array): ArchiveEntry[] {
  const data = view(bytes);
  if (data.byteLength < 22) throw damaged('too short');
  const { count, offset } = directoryPlace(data, endOfDirectory(data));
  const decoder = new TextDecoder();
  const entries: ArchiveEntry[] = [];
  let at = offset;
  for (let index = 0; index < count; index += 1) {
    if (at + 46 > data.byteLength || data.getUint32(at, true) !== DIRECTORY_ENTRY)
      throw damaged('a broken directory entry');
    const nameLength = data.getUint16(at + 28, true);
    const extraLength = data.getUint16(at + 30, true);
    const commentLength = data.getUint16(at + 32, true);
    let compressedSize = data.getUint32(at + 20, true);
    let localHeaderOffset = data.getUint32(at + 42, true);
    const extraStart = at + 46 + nameLength;
    if (extraStart + extraLength > data.byteLength) throw damaged('a broken directory entry');
    if (compressedSize === SATURATED_32 || localHeaderOffset === SATURATED_32) {
      const extra = zip64Extra(data, extraStart, extraLength, {
        uncompressed: data.getUint32(at + 24, true) === SATURATED_32,
        compressed: compressedSize === SATURATED_32,
        offset: localHeaderOffset === SATURATED_32,
      });
      compressedSize = extra.compressed ?? compressedSize;
      localHeaderOffset = extra.offset ?? localHeaderOffset;
    }
    entries.push({
      name: decoder.decode(bytes.subarray(at + 46, extraStart)),
      method: data.getUint16(at + 10, true),
      compressedSize,
      localHeaderOffset,
    });
    at = extraStart + extraLength + commentLength;
  }
  return entries;
}

function compressedData(bytes: Uint8Array, entry: ArchiveEntry): Uint8Array {
  const data = view(bytes);
  const at = entry.localHeaderOffset;
  if (at + 30 > data.byteLength || data.getUint32(at, true) !== LOCAL_HEADER)
    throw damaged(`no local header for ${entry.name}`);
  const start = at + 30 + data.getUint16(at + 26, true) + data.getUint16(at + 28, true);
  if (start + entry.compressedSize > data.byteLength) throw damaged(`${entry.name} is cut short`);
  return bytes.subarray(start, start + entry.compressedSize);
}

/**
 * A part's inflated bytes, refused with `PartTooLargeError` as soon as they pass `limit`.
 * `keep` false counts without keeping, for parts that are only measured.
 */
export async function inflatePart(
  bytes: Uint8Array,
  entry: ArchiveEntry,
  limit: number,
  keep = true,
): Promise<{ size: number; data: Uint8Array | null }> {
  const compressed = compressedData(bytes, entry);
  if (entry.method === STORED) {
    if (compressed.byteLength > limit) throw new PartTooLargeError(entry.name, limit);
    return { size: compressed.byteLength, data: keep ? compressed : null };
  }
  if (entry.method !== DEFLATED) throw damaged(`${entry.name} uses compression ${entry.method}`);
  // Fed a slice at a time and only when the inflater asks: an engine inflates each chunk it is
  // given whole before the count below sees any of it, so one large chunk would spend the memory
  // the cap is there to save.
  let fed = 0;
  const source = new ReadableStream<BufferSource>(
    {
      pull(controller) {
        if (fed >= compressed.byteLength) return controller.close();
        const end = Math.min(fed + INFLATE_SLICE_BYTES, compressed.byteLength);
        controller.enqueue(compressed.slice(fed, end));
        fed = end;
      },
    },
    { highWaterMark: 0 },
  );
  const reader = source.pipeThrough(new DecompressionStream('deflate-raw')).getReader();
  const chunks: Uint8Array[] = [];
  let size = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.byteLength;
      if (size > limit) {
        await reader.cancel().catch(() => undefined);
        throw new PartTooLargeError(entry.name, limit);
      }
      if (keep) chunks.push(value);
    }
  } catch (error) {
    if (error instanceof PartTooLargeError) throw error;
    throw damaged(`${entry.name} does not inflate`);
  }
  if (!keep) return { size, data: null };
  const joined = new Uint8Array(size);
  let offset = 0;
  for (const chunk of chunks) {
    joined.set(chunk, offset);
    offset += chunk.byteLength;
  }
  return { size, data: joined };
}

export const OFFICE_LIMITS = { part: MAX_OFFICE_PART_BYTES, total: MAX_OFFICE_TOTAL_BYTES };

/**
 * Inflates every part under the caps and answers the texts of the parts `wanted` names, so a
 * renderer handed the file afterwards never meets a part larger than the caps allow. With
 * `depthLimit`, an XML part nested deeper is refused with `PartTooDeepError`, for renderers
 * that recurse per element.
 */
export async function checkOfficeArchive(
  bytes: Uint8Array,
  wanted: (name: string) => boolean = () => false,
  limits = OFFICE_LIMITS,
  depthLimit?: number,
): Promise<Map<string, string>> {
  const texts = new Map<string, string>();
  const decoder = new TextDecoder();
  let total = 0;
  for (const entry of archiveEntries(bytes)) {
    if (entry.name.endsWith('/')) continue;
    const kept = wanted(entry.name);
    const measured = depthLimit !== undefined && XML_PART.test(entry.name);
    const keep = kept || measured;
    const left = Math.min(limits.part, limits.total - total);
    const part = await inflatePart(bytes, entry, Math.max(0, left), keep).catch((error) => {
      if (error instanceof PartTooLargeError && left < limits.part)
        throw new Error(
          `the document is too large to preview (over ${Math.round(limits.total / 1048576)} MB unpacked)`,
        );
      throw error;
    });
    total += part.size;
    if (!part.data) continue;
    const text = decoder.decode(part.data);
    if (measured && xmlDepth(text, depthLimit) > depthLimit)
      throw new PartTooDeepError(entry.name, depthLimit);
    if (kept) texts.set(entry.name, text);
  }
  return texts;
}
