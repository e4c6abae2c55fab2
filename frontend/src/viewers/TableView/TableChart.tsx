import { useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { CHART_HEIGHT, CHART_WIDTH, drawChart } from './chartDrawing';
import {
  chartColumns,
  defaultPlot,
  toggleSeries,
  type ChartState,
  type ChartType,
  type DelimitedTable,
} from './delimited';

const TYPES: ChartType[] = ['line', 'bar', 'scatter'];

function chartColours(element: HTMLElement) {
  const style = getComputedStyle(element);
  const read = (name: string, fallback: string) => style.getPropertyValue(name).trim() || fallback;
  return {
    series: Array.from({ length: 8 }, (_, i) => read(`--series-${i + 1}`, '#2a78d6')),
    text: read('--muted', '#6f6a60'),
    grid: read('--border', '#e5e2d8'),
    axis: read('--border-strong', '#c8c5b6'),
  };
}

/** The table's numeric columns drawn as lines, bars or dots, with the plotted columns chosen. */
export function TableChart({ table }: { table: DelimitedTable }) {
  const { t } = useTranslation('inspector');
  const columns = useMemo(() => chartColumns(table), [table]);
  const [chosen, setChosen] = useState<{ table: DelimitedTable; state: ChartState | null }>(() => ({
    table,
    state: defaultPlot(columns),
  }));
  const state = chosen.table === table ? chosen.state : defaultPlot(columns);
  const canvas = useRef<HTMLCanvasElement>(null);

  useEffect(() => {
    const element = canvas.current;
    const context = element?.getContext('2d');
    if (!element || !context || !state) return;
    const ratio = Math.min(window.devicePixelRatio || 1, 2);
    element.width = CHART_WIDTH * ratio;
    element.height = CHART_HEIGHT * ratio;
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    const xColumn = state.xIndex >= 0 ? columns[state.xIndex] : undefined;
    drawChart(
      context,
      {
        state,
        columns,
        rowCount: table.rows.length,
        xTexts: xColumn ? table.rows.map((row) => row[xColumn.index] ?? '') : null,
        xTitle: xColumn?.name ?? t('tableChart.rowLabel'),
      },
      chartColours(element),
    );
  });

  if (!state) return <p className="table-chart__empty">{t('tableChart.noNumericColumns')}</p>;
  const update = (next: Partial<ChartState>) => setChosen({ table, state: { ...state, ...next } });
  const numeric = columns.filter((column) => column.numeric);
  return (
    <div className="table-chart">
      <div className="table-chart__controls">
        <div className="table-chart__types" role="group">
          {TYPES.map((type) => (
            <button
              key={type}
              type="button"
              className="table-chart__button"
              aria-pressed={state.type === type}
              onClick={() => update({ type })}
            >
              {t(`tableChart.chartType.${type}`)}
            </button>
          ))}
        </div>
        <label className="table-chart__axis">
          {t('tableChart.xAxisFieldLabel')}
          <select
            value={state.xIndex}
            onChange={(event) => update({ xIndex: Number(event.target.value) })}
          >
            <option value={-1}>{t('tableChart.rowIndexOption')}</option>
            {columns.map((column) => (
              <option key={column.index} value={column.index}>
                {column.name}
              </option>
            ))}
          </select>
        </label>
        <div className="table-chart__series" role="group">
          {numeric.map((column) => {
            const position = state.yIndexes.indexOf(column.index);
            const shown = position >= 0;
            return (
              <button
                key={column.index}
                type="button"
                className="table-chart__button"
                aria-pressed={shown}
                title={t(shown ? 'tableChart.toggleSeries.hide' : 'tableChart.toggleSeries.show')}
                onClick={() => update({ yIndexes: toggleSeries(state.yIndexes, column.index) })}
              >
                <span
                  className="table-chart__swatch"
                  style={shown ? { background: `var(--series-${position + 1})` } : undefined}
                />
                {column.name}
              </button>
            );
          })}
        </div>
      </div>
      <canvas
        ref={canvas}
        className="table-chart__canvas"
        style={{ width: CHART_WIDTH, height: CHART_HEIGHT }}
        role="img"
        aria-label={state.yIndexes.map((index) => columns[index]?.name).join(', ')}
      />
      <ul className="table-chart__legend">
        {state.yIndexes.length === 0 ? (
          <li className="table-chart__hint">{t('tableChart.selectSeriesHint')}</li>
        ) : (
          state.yIndexes.map((index, position) => (
            <li key={index}>
              <span
                className="table-chart__swatch"
                style={{ background: `var(--series-${position + 1})` }}
              />
              {columns[index]?.name}
            </li>
          ))
        )}
      </ul>
    </div>
  );
}
