import { describe, expect, it } from 'vitest';
import {
  chartColumns,
  defaultPlot,
  parseDelimited,
  tableForFile,
  toggleSeries,
  type DelimitedTable,
} from './delimited';

describe('parseDelimited', () => {
  it.each([
    ['a quoted comma and a doubled quote', 'a,b\n"x, ""y""",2\n', [['x, "y"', '2']]],
    ['a comma inside brackets', 'f,g\nf(a,b),[1,2]\n', [['f(a,b)', '[1,2]']]],
    [
      'an unclosed bracket swallows its line',
      'a,b,c\n(1,2,3\n4,5,6\n',
      [
        ['(1,2,3', '', ''],
        ['4', '5', '6'],
      ],
    ],
    ['a quote inside a field', 'a,b\nsay "hi",2\n', [['say "hi"', '2']]],
    ['a line break inside quotes', 'a,b\n"two\nlines",2\n', [['two\nlines', '2']]],
    [
      'carriage returns and empty lines',
      'a,b\r\n\r\n1,2\r\n\n3,4',
      [
        ['1', '2'],
        ['3', '4'],
      ],
    ],
    [
      'short rows padded, long rows joined into the last',
      'a,b,c\n1\n1,2,3,4,5\n',
      [
        ['1', '', ''],
        ['1', '2', '3,4,5'],
      ],
    ],
  ])('%s', (_name, text, rows) => {
    const table = parseDelimited(text, ',');
    expect(table.rows).toEqual(rows);
    expect(table.truncated).toBe(false);
  });

  it('has no header for an empty text', () => {
    expect(parseDelimited('', ',')).toEqual({ columns: [], rows: [], truncated: false });
  });

  it('marks a full table truncated only when a line feed follows its last allowed row', () => {
    const body = Array.from({ length: 500 }, (_, i) => `${i},${i * 2}`).join('\n');
    const ended = parseDelimited(`x,y\n${body}\n`, ',');
    expect([ended.rows.length, ended.truncated]).toEqual([500, true]);
    const open = parseDelimited(`x,y\n${body}`, ',');
    expect([open.rows.length, open.truncated]).toEqual([500, false]);
    const longer = parseDelimited(`x,y\n${body}\n500,1000\n501,1002`, ',');
    expect([longer.rows.length, longer.truncated, longer.rows.at(-1)]).toEqual([
      500,
      true,
      ['499', '998'],
    ]);
  });

  it('reads tab-separated files by their name', () => {
    expect(tableForFile('runs.TSV', 'a\tb\n1,5\t2\n').rows).toEqual([['1,5', '2']]);
    expect(tableForFile('runs.csv', 'a\tb\n1,5\t2\n').columns).toEqual(['a\tb']);
  });
});

const table = (columns: string[], rows: string[][]): DelimitedTable => ({
  columns,
  rows,
  truncated: false,
});

describe('chart columns', () => {
  it('types a column numeric when 60 % of its filled cells are numbers', () => {
    const columns = chartColumns(
      table(
        ['mixed', 'percent', 'sparse'],
        [
          ['1,234', '12%', ''],
          ['56%', '8', '3'],
          ['na', '7.5', ' '],
          ['x', '-', ''],
        ],
      ),
    );
    expect(columns.map((column) => column.numeric)).toEqual([false, true, true]);
    expect(columns[0]!.values).toEqual([1234, 56, null, null]);
    expect(columns[1]!.values).toEqual([12, 8, 7.5, null]);
  });

  it.each([
    [
      'text labels make bars',
      ['name', 'a', 'b'],
      [['p', '1', '2']],
      { type: 'bar', xIndex: 0, yIndexes: [1, 2] },
    ],
    [
      'all numeric plots against the first',
      ['t', 'a'],
      [['1', '2']],
      { type: 'line', xIndex: 0, yIndexes: [1] },
    ],
    [
      'one numeric column plots against the row number',
      ['v'],
      [['1'], ['2']],
      { type: 'line', xIndex: -1, yIndexes: [0] },
    ],
    ['no numeric column has no plot', ['a'], [['x']], null],
  ])('%s', (_name, columns, rows, plot) => {
    expect(defaultPlot(chartColumns(table(columns, rows)))).toEqual(plot);
  });

  it('plots at most eight series', () => {
    const columns = ['x', ...Array.from({ length: 10 }, (_, i) => `s${i}`)];
    const rows = [['a', ...Array.from({ length: 10 }, (_, i) => String(i))]];
    const plot = defaultPlot(chartColumns(table(columns, rows)))!;
    expect(plot.yIndexes).toEqual([1, 2, 3, 4, 5, 6, 7, 8]);
    expect(toggleSeries(plot.yIndexes, 9)).toEqual(plot.yIndexes);
    expect(toggleSeries(plot.yIndexes, 3)).toEqual([1, 2, 4, 5, 6, 7, 8]);
    expect(toggleSeries([1, 2], 5)).toEqual([1, 2, 5]);
  });
});
