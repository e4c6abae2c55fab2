// Drawing a table's columns on a canvas as lines, bars or dots.
import type { ChartColumn, ChartState } from './delimited';

export const CHART_WIDTH = 680;
export const CHART_HEIGHT = 360;
const MARGIN = { left: 56, right: 16, top: 16, bottom: 52 };

export interface ChartColours {
  series: string[];
  text: string;
  grid: string;
  axis: string;
}

export interface ChartInput {
  state: ChartState;
  columns: ChartColumn[];
  rowCount: number;
  /** The x column's cell texts, for labels. */
  xTexts: string[] | null;
  xTitle: string;
}

/** Three significant digits, without a trailing ".0". */
export function tickLabel(value: number): string {
  if (value === 0) return '0';
  return String(Number(value.toPrecision(3)));
}

export function shortLabel(text: string): string {
  return text.length > 8 ? `${text.slice(0, 7)}…` : text;
}

/** The y range of the plotted values; bars always include zero. */
export function valueRange(values: number[], bars: boolean): [number, number] {
  if (values.length === 0) return [0, 1];
  let low = Math.min(...values);
  let high = Math.max(...values);
  if (bars) {
    low = Math.min(low, 0);
    high = Math.max(high, 0);
  }
  if (high === low) high += 1;
  return [low, high];
}

export function drawChart(
  context: CanvasRenderingContext2D,
  input: ChartInput,
  colours: ChartColours,
) {
  const { state, columns, rowCount } = input;
  const plotWidth = CHART_WIDTH - MARGIN.left - MARGIN.right;
  const plotHeight = CHART_HEIGHT - MARGIN.top - MARGIN.bottom;
  context.clearRect(0, 0, CHART_WIDTH, CHART_HEIGHT);
  context.font = '11px system-ui, sans-serif';

  const xColumn = state.xIndex >= 0 ? columns[state.xIndex] : undefined;
  const numericX = state.type !== 'bar' && !!xColumn?.numeric;
  const xValues = numericX && xColumn ? xColumn.values : null;
  const finiteX = (xValues ?? []).filter((value): value is number => value !== null);
  const xLow = finiteX.length ? Math.min(...finiteX) : 0;
  const xHigh = finiteX.length ? Math.max(...finiteX) : 1;
  const spacing = rowCount > 0 ? plotWidth / rowCount : plotWidth;
  const xOf = (row: number): number | null => {
    if (xValues) {
      const value = xValues[row];
      if (value === null || value === undefined) return null;
      const span = xHigh - xLow || 1;
      return MARGIN.left + ((value - xLow) / span) * plotWidth;
    }
    if (rowCount <= 1) return MARGIN.left + plotWidth / 2;
    return MARGIN.left + spacing * (row + 0.5);
  };

  const series = state.yIndexes.map((index) => columns[index]).filter((column) => !!column);
  const all = series.flatMap((column) =>
    column.values.filter((value): value is number => value !== null),
  );
  const [low, high] = valueRange(all, state.type === 'bar');
  const yOf = (value: number) =>
    MARGIN.top + plotHeight - ((value - low) / (high - low)) * plotHeight;

  // Grid and value labels.
  context.strokeStyle = colours.grid;
  context.fillStyle = colours.text;
  context.lineWidth = 1;
  context.textAlign = 'right';
  context.textBaseline = 'middle';
  for (let step = 0; step <= 4; step += 1) {
    const value = low + ((high - low) * step) / 4;
    const y = Math.round(yOf(value)) + 0.5;
    context.beginPath();
    context.moveTo(MARGIN.left, y);
    context.lineTo(MARGIN.left + plotWidth, y);
    context.stroke();
    context.fillText(tickLabel(value), MARGIN.left - 6, y);
  }

  // Row labels: about eight of them, and always the last.
  context.textAlign = 'center';
  context.textBaseline = 'top';
  const every = Math.max(1, Math.ceil(rowCount / 8));
  for (let row = 0; row < rowCount; row += 1) {
    if (row % every !== 0 && row !== rowCount - 1) continue;
    const x = xOf(row);
    if (x === null) continue;
    const label = input.xTexts ? (input.xTexts[row] ?? '') : String(row + 1);
    context.fillText(shortLabel(label), x, MARGIN.top + plotHeight + 6);
  }
  context.fillText(input.xTitle, MARGIN.left + plotWidth / 2, CHART_HEIGHT - 18);
  context.strokeStyle = colours.axis;
  context.beginPath();
  context.moveTo(MARGIN.left, MARGIN.top + plotHeight + 0.5);
  context.lineTo(MARGIN.left + plotWidth, MARGIN.top + plotHeight + 0.5);
  context.stroke();

  series.forEach((column, position) => {
    const colour = colours.series[position % colours.series.length]!;
    context.fillStyle = colour;
    context.strokeStyle = colour;
    if (state.type === 'bar') {
      const group = spacing * 0.8;
      const share = group / series.length;
      const zero = yOf(Math.min(Math.max(0, low), high));
      context.globalAlpha = 0.85;
      column.values.forEach((value, row) => {
        if (value === null) return;
        const centre = xOf(row)!;
        const left = centre - group / 2 + share * position;
        const top = Math.min(zero, yOf(value));
        context.fillRect(left, top, Math.max(1, share - 1), Math.abs(yOf(value) - zero));
      });
      context.globalAlpha = 1;
      return;
    }
    const points: [number, number][] = [];
    column.values.forEach((value, row) => {
      const x = xOf(row);
      if (value !== null && x !== null) points.push([x, yOf(value)]);
    });
    if (state.type === 'line' && points.length >= 2) {
      context.lineWidth = 1.75;
      context.beginPath();
      points.forEach(([x, y], index) =>
        index === 0 ? context.moveTo(x, y) : context.lineTo(x, y),
      );
      context.stroke();
    }
    const radius = state.type === 'scatter' ? 3 : 2.2;
    for (const [x, y] of points) {
      context.beginPath();
      context.arc(x, y, radius, 0, Math.PI * 2);
      context.fill();
    }
  });
}
