// Delimited text (CSV, TSV) read into a table, and the columns of that table typed for a chart.

export interface DelimitedTable {
  columns: string[];
  rows: string[][];
  truncated: boolean;
}

const OPENING = new Set(['(', '[', '{']);
const CLOSING = new Set([')', ']', '}']);

/**
 * One pass over the characters. Delimiters inside brackets do not split a field, so that values
 * such as f(a,b) or [1,2] stay whole; the depth resets at every line feed.
 */
export function parseDelimited(text: string, delimiter: string, maxRows = 500): DelimitedTable {
  const rows: string[][] = [];
  let row: string[] = [];
  let field = '';
  let quoted = false;
  let depth = 0;
  let truncated = false;
  const endRow = () => {
    row.push(field);
    field = '';
    if (!(row.length === 1 && row[0] === '')) rows.push(row);
    row = [];
    depth = 0;
  };
  for (let i = 0; i < text.length; i += 1) {
    const char = text[i]!;
    if (quoted) {
      if (char === '"') {
        if (text[i + 1] === '"') {
          field += '"';
          i += 1;
        } else quoted = false;
      } else field += char;
      continue;
    }
    if (char === '"' && field === '') quoted = true;
    else if (char === delimiter && depth === 0) {
      row.push(field);
      field = '';
    } else if (char === '\n') {
      endRow();
      if (rows.length > maxRows) {
        truncated = true;
        break;
      }
    } else if (char !== '\r') {
      field += char;
      if (OPENING.has(char)) depth += 1;
      else if (CLOSING.has(char) && depth > 0) depth -= 1;
    }
  }
  if (!truncated && (field !== '' || row.length > 0)) endRow();

  const [header = [], ...body] = rows;
  const width = header.length;
  const kept = body.slice(0, maxRows).map((cells) => {
    if (width === 0 || cells.length === width) return cells;
    if (cells.length < width) return [...cells, ...Array<string>(width - cells.length).fill('')];
    return [...cells.slice(0, width - 1), cells.slice(width - 1).join(delimiter)];
  });
  return { columns: header, rows: kept, truncated };
}

export function tableForFile(fileName: string, text: string): DelimitedTable {
  return parseDelimited(text, fileName.toLowerCase().endsWith('.tsv') ? '\t' : ',');
}

export interface ChartColumn {
  name: string;
  index: number;
  numeric: boolean;
  values: (number | null)[];
}

const NOT_A_NUMBER = new Set(['', 'na', 'nan', 'null', 'none', '-']);

/** A cell's number: thousands separators and one trailing "%" are allowed. */
export function cellNumber(cell: string): number | null {
  const trimmed = cell.trim();
  if (NOT_A_NUMBER.has(trimmed.toLowerCase())) return null;
  const bare = trimmed.replaceAll(',', '').replace(/%$/, '');
  if (bare.trim() === '') return null;
  const value = Number(bare);
  return Number.isFinite(value) ? value : null;
}

/** A column is numeric when at least 60 % of its filled cells are numbers. */
export function chartColumns(table: DelimitedTable): ChartColumn[] {
  return table.columns.map((name, index) => {
    const cells = table.rows.map((row) => row[index] ?? '');
    const values = cells.map(cellNumber);
    const filled = cells.filter((cell) => cell.trim() !== '').length;
    const numbers = values.filter((value) => value !== null).length;
    return { name, index, numeric: filled > 0 && numbers >= 0.6 * filled, values };
  });
}

export type ChartType = 'line' | 'bar' | 'scatter';

export interface ChartState {
  type: ChartType;
  /** A column index, or -1 for the row number. */
  xIndex: number;
  yIndexes: number[];
}

export const MAX_SERIES = 8;

/** The first plot of a table, or null when no column is numeric. */
export function defaultPlot(columns: ChartColumn[]): ChartState | null {
  const numeric = columns.filter((column) => column.numeric);
  if (numeric.length === 0) return null;
  const x = columns.find((column) => !column.numeric) ?? numeric[0]!;
  const series = numeric
    .filter((column) => column.index !== x.index)
    .slice(0, MAX_SERIES)
    .map((column) => column.index);
  if (series.length === 0) return { type: 'line', xIndex: -1, yIndexes: [x.index] };
  return { type: x.numeric ? 'line' : 'bar', xIndex: x.index, yIndexes: series };
}

/** Removes a plotted column, or appends one while fewer than eight are plotted. */
export function toggleSeries(selected: number[], index: number): number[] {
  if (selected.includes(index)) return selected.filter((other) => other !== index);
  return selected.length >= MAX_SERIES ? selected : [...selected, index];
}
