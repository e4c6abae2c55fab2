// A workbook's worksheets turned into HTML tables: merges, column widths, cell styles and the
// displayed text, capped at 500 rows by 50 columns per sheet.
import type { Borders, Cell, Fill, Worksheet } from 'exceljs';
import { checkOfficeArchive } from './officeArchive';

export interface SheetPreview {
  name: string;
  html: string;
  truncated: boolean;
}

export const MAX_SHEET_ROWS = 500;
export const MAX_SHEET_COLUMNS = 50;
/**
 * The reader materialises every cell a merge covers. A real workbook spends bytes on what it
 * holds, so merges claiming far more cells than the file's compressed bytes are a forged file,
 * refused before the reader allocates them. The inflated text is no measure: padding that
 * compresses a thousandfold would let a tiny file claim millions of cells.
 */
const MERGED_CELLS_PER_BYTE = 16;

export function escapeHtml(text: string): string {
  return text
    .replaceAll('&', '&amp;')
    .replaceAll('<', '&lt;')
    .replaceAll('>', '&gt;')
    .replaceAll('"', '&quot;')
    .replaceAll("'", '&#39;');
}

/** A reference such as B3: column letters base 26 with A = 1, then the row. */
export function parseCellReference(reference: string): { row: number; column: number } | null {
  const match = /^\$?([A-Za-z]{1,3})\$?([1-9][0-9]{0,6})$/.exec(reference.trim());
  if (!match) return null;
  let column = 0;
  for (const letter of match[1]!.toUpperCase()) column = column * 26 + letter.charCodeAt(0) - 64;
  return { row: Number(match[2]), column };
}

export interface MergedRange {
  top: number;
  left: number;
  bottom: number;
  right: number;
}

export function parseRange(reference: string): MergedRange | null {
  const [from, to = from, ...rest] = reference.split(':');
  if (from === undefined || rest.length > 0) return null;
  const start = parseCellReference(from);
  const end = parseCellReference(to ?? from);
  if (!start || !end) return null;
  return {
    top: Math.min(start.row, end.row),
    left: Math.min(start.column, end.column),
    bottom: Math.max(start.row, end.row),
    right: Math.max(start.column, end.column),
  };
}

/** "#" and six hex digits from an ARGB value, or nothing when it is not one. */
export function argbColour(argb: unknown): string | null {
  if (typeof argb !== 'string' || argb.length < 6) return null;
  const digits = argb.slice(-6);
  return /^[0-9a-fA-F]{6}$/.test(digits) ? `#${digits}` : null;
}

/** A font family name that cannot leave its declaration. */
function fontFamily(name: string): string | null {
  const kept = name.replace(/[^\p{L}\p{N} _.-]/gu, '').trim();
  return kept === '' ? null : kept;
}

/** Refuses a sheet part whose merges claim more cells than the file's bytes can hold. */
function checkMergeClaims(name: string, sheetXml: string, fileBytes: number): void {
  let claimed = 0;
  for (const match of sheetXml.matchAll(/<(?:\w+:)?mergeCell\b[^>]*\bref="([^"]*)"/g)) {
    const range = parseRange(match[1]!);
    if (range) claimed += (range.bottom - range.top + 1) * (range.right - range.left + 1);
  }
  if (claimed > fileBytes * MERGED_CELLS_PER_BYTE)
    throw new Error(
      `${name} claims ${claimed} merged cells, more than the file's ${fileBytes} bytes can hold`,
    );
}

const WORKSHEET_PART = /^xl\/worksheets\/[^/]+\.xml$/;

async function checkWorksheetParts(bytes: Uint8Array): Promise<void> {
  const sheets = await checkOfficeArchive(bytes, (name) => WORKSHEET_PART.test(name));
  for (const [name, xml] of sheets) checkMergeClaims(name, xml, bytes.byteLength);
}

function borderStyle(borders: Partial<Borders> | undefined): string {
  if (!borders) return '';
  let style = '';
  for (const side of ['top', 'right', 'bottom', 'left'] as const) {
    const border = borders[side];
    if (!border?.style) continue;
    const width = border.style.includes('thick') || border.style === 'medium' ? 2 : 1;
    style += `border-${side}:${width}px solid ${argbColour(border.color?.argb) ?? '#c9c2b6'};`;
  }
  return style;
}

function fillStyle(fill: Fill | undefined): string {
  if (fill?.type !== 'pattern' || fill.pattern !== 'solid') return '';
  const colour = argbColour(fill.fgColor?.argb);
  return colour ? `background:${colour};` : '';
}

function cellStyle(cell: Cell, numeric: boolean): string {
  let style = fillStyle(cell.fill);
  const font = cell.font;
  if (font) {
    const colour = argbColour(font.color?.argb);
    if (colour) style += `color:${colour};`;
    if (typeof font.size === 'number' && Number.isFinite(font.size))
      style += `font-size:${Math.round(((font.size * 4) / 3) * 100) / 100}px;`;
    const family = typeof font.name === 'string' ? fontFamily(font.name) : null;
    if (family) style += `font-family:${family}, sans-serif;`;
    if (font.bold) style += 'font-weight:600;';
    if (font.italic) style += 'font-style:italic;';
    if (font.underline) style += 'text-decoration:underline;';
  }
  const alignment = cell.alignment;
  const horizontal = alignment?.horizontal ?? (numeric ? 'right' : 'left');
  if (horizontal === 'center' || horizontal === 'right') style += `text-align:${horizontal};`;
  const vertical = alignment?.vertical;
  if (vertical === 'top' || vertical === 'middle' || vertical === 'bottom')
    style += `vertical-align:${vertical};`;
  if (alignment?.wrapText) style += 'white-space:normal;';
  return style + borderStyle(cell.border);
}

function cellText(cell: Cell | undefined): string {
  if (!cell) return '';
  try {
    // A workbook saved by a program that does not calculate holds formulas without their values.
    const { formula, result } = cell;
    if (formula && (result === undefined || result === null)) return `=${formula}`;
    return cell.text ?? '';
  } catch {
    return '';
  }
}

function mergedRanges(sheet: Worksheet): MergedRange[] {
  const merges = (sheet as unknown as { _merges?: Record<string, { range?: unknown }> })._merges;
  const ranges: MergedRange[] = [];
  for (const merge of Object.values(merges ?? {})) {
    const range = typeof merge?.range === 'string' ? parseRange(merge.range) : null;
    if (range) ranges.push(range);
  }
  return ranges;
}

function sheetPreview(sheet: Worksheet, numberType: number): SheetPreview {
  const used = sheet.dimensions as Partial<MergedRange> | undefined;
  const top = used?.top || 1;
  const left = used?.left || 1;
  const bottom = Math.max(used?.bottom || 1, top);
  const right = Math.max(used?.right || 1, left);
  const lastRow = Math.min(bottom, top + MAX_SHEET_ROWS - 1);
  const lastColumn = Math.min(right, left + MAX_SHEET_COLUMNS - 1);
  const truncated = lastRow < bottom || lastColumn < right;

  const spans = new Map<string, { rows: number; columns: number }>();
  const covered = new Set<string>();
  for (const range of mergedRanges(sheet)) {
    if (range.top > lastRow || range.left > lastColumn) continue;
    if (range.bottom < top || range.right < left) continue;
    const rowEnd = Math.min(range.bottom, lastRow);
    const columnEnd = Math.min(range.right, lastColumn);
    const rowStart = Math.max(range.top, top);
    const columnStart = Math.max(range.left, left);
    spans.set(`${rowStart}:${columnStart}`, {
      rows: rowEnd - rowStart + 1,
      columns: columnEnd - columnStart + 1,
    });
    for (let row = rowStart; row <= rowEnd; row += 1)
      for (let column = columnStart; column <= columnEnd; column += 1)
        if (row !== rowStart || column !== columnStart) covered.add(`${row}:${column}`);
  }

  let html = '<table><colgroup>';
  for (let column = left; column <= lastColumn; column += 1) {
    const width = sheet.getColumn(column).width;
    const pixels =
      typeof width === 'number' && Number.isFinite(width) ? Math.round(width * 7 + 5) : 64;
    html += `<col style="width:${pixels}px">`;
  }
  html += '</colgroup><tbody>';
  for (let row = top; row <= lastRow; row += 1) {
    html += '<tr>';
    const sheetRow = sheet.findRow(row);
    for (let column = left; column <= lastColumn; column += 1) {
      const key = `${row}:${column}`;
      if (covered.has(key)) continue;
      const cell = sheetRow?.findCell(column);
      const span = spans.get(key);
      let attributes = '';
      if (span && span.rows > 1) attributes += ` rowspan="${span.rows}"`;
      if (span && span.columns > 1) attributes += ` colspan="${span.columns}"`;
      const style = cell ? cellStyle(cell, (cell.type as number) === numberType) : '';
      if (style) attributes += ` style="${escapeHtml(style)}"`;
      html += `<td${attributes}>${escapeHtml(cellText(cell))}</td>`;
    }
    html += '</tr>';
  }
  html += '</tbody></table>';
  return { name: sheet.name, html, truncated };
}

/** The worksheets of a workbook, in workbook order. */
export async function workbookSheets(bytes: Uint8Array): Promise<SheetPreview[]> {
  await checkWorksheetParts(bytes);
  const ExcelJS = (await import('exceljs')).default;
  const workbook = new ExcelJS.Workbook();
  await workbook.xlsx.load(bytes as unknown as ArrayBuffer);
  return workbook.worksheets.map((sheet) => sheetPreview(sheet, ExcelJS.ValueType.Number));
}
