// @vitest-environment jsdom
import ExcelJS from 'exceljs';
import { describe, expect, it, vi } from 'vitest';
import { CELLS_PER_PIECE, ROWS_PER_PIECE, drawSheet } from './sheetDrawing';
import { workbookSheets } from './workbookSheets';

async function sheetHtml(rows: number, columns: number, merge?: string): Promise<string> {
  const book = new ExcelJS.Workbook();
  const sheet = book.addWorksheet('Data');
  for (let row = 1; row <= rows; row += 1)
    for (let column = 1; column <= columns; column += 1)
      sheet.getCell(row, column).value = column === 1 ? `<tr> row ${row}` : row * column;
  if (merge) sheet.mergeCells(merge);
  const bytes = new Uint8Array(await book.xlsx.writeBuffer());
  return (await workbookSheets(bytes))[0]!.html;
}

describe('drawSheet', () => {
  it.each([
    ['a long narrow sheet', 500, 6, undefined],
    ['a wide sheet whose merge crosses pieces', 120, 50, 'B20:C40'],
    ['a sheet of one row', 1, 3, undefined],
  ])(
    'draws %s a screenful first, then the same table as at once',
    async (_, rows, columns, merge) => {
      const html = await sheetHtml(rows, columns, merge);
      const page = document.createElement('div');
      const drawn = vi.fn();
      drawSheet(page, html, drawn);
      const first = Math.min(ROWS_PER_PIECE, Math.floor(CELLS_PER_PIECE / columns));
      expect(page.querySelectorAll('tr').length).toBe(Math.min(rows, first));
      await vi.waitFor(() => expect(drawn).toHaveBeenCalledOnce(), { timeout: 30_000 });
      expect(page.innerHTML).toBe(html);
      expect(page.querySelectorAll('tbody').length).toBe(1);
    },
  );

  it('adds one piece per frame and none between frames', async () => {
    const html = await sheetHtml(200, 6);
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) =>
      frames.push(callback),
    );
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      const page = document.createElement('div');
      const drawn = vi.fn();
      drawSheet(page, html, drawn);
      const counts = [page.querySelectorAll('tr').length];
      for (let frame = 0; frame < 10 && !drawn.mock.calls.length; frame += 1) {
        // Tasks between frames add nothing: the frame's layout stays one piece.
        vi.runAllTimers();
        frames.shift()?.(performance.now());
        counts.push(page.querySelectorAll('tr').length);
      }
      expect(counts).toEqual([60, 120, 180, 200, 200]);
      expect(drawn).toHaveBeenCalledOnce();
    } finally {
      vi.useRealTimers();
      vi.unstubAllGlobals();
    }
  });
});
