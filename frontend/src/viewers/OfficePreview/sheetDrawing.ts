// A sheet's table drawn a piece at a time: one layout of a whole sheet's cells would hold the page
// for longer than a keystroke may wait, so the first rows go in at once and the rest one piece per
// frame. Pieces added in quick tasks would all land before the same frame, whose layout and paint
// would then take as long as the whole sheet's.
import { clamp } from '../../core/clamp';

/** Rows per piece: a tall window's worth of plain rows. */
export const ROWS_PER_PIECE = 60;
/** Cells per piece, for a wide sheet: each piece stays a short task. */
export const CELLS_PER_PIECE = 1200;

const ROW_START = '<tr>';
const TABLE_END = '</tbody></table>';

/**
 * The table's opening (up to its body) and its rows. Cell texts and attributes are escaped, so a
 * row's opening tag can only be one the table was built with.
 */
function tableRows(html: string): { opening: string; rows: string[] } {
  const [opening = '', ...rows] = html.split(ROW_START);
  const last = rows.length - 1;
  if (last >= 0 && rows[last]!.endsWith(TABLE_END))
    rows[last] = rows[last]!.slice(0, -TABLE_END.length);
  return { opening, rows: rows.map((row) => ROW_START + row) };
}

const cellsIn = (row: string) => row.split('<td').length - 1;

/**
 * Draws the sheet's table into the page, then calls `drawn`; the returned function stops a drawing
 * that has not finished.
 */
export function drawSheet(page: HTMLElement, html: string, drawn: () => void): () => void {
  const { opening, rows } = tableRows(html);
  const columns = Math.max(1, cellsIn(rows[0] ?? ''));
  const perPiece = clamp(Math.floor(CELLS_PER_PIECE / columns), 1, ROWS_PER_PIECE);
  page.innerHTML = opening + rows.slice(0, perPiece).join('') + TABLE_END;
  const body = page.querySelector('tbody');
  let next = perPiece;
  const drawPiece = () => {
    if (!body || next >= rows.length) return drawn();
    body.insertAdjacentHTML('beforeend', rows.slice(next, next + perPiece).join(''));
    next += perPiece;
    frame = requestAnimationFrame(drawPiece);
  };
  let frame = requestAnimationFrame(drawPiece);
  return () => cancelAnimationFrame(frame);
}
