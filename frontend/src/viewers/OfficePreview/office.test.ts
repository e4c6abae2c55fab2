// @vitest-environment jsdom
import ExcelJS from 'exceljs';
import JSZip from 'jszip';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  applyParagraphDefaults,
  dropMissingContentTypeOverrides,
  normalizePptxForPreview,
} from './pptxRepair';
import {
  archiveEntries,
  checkOfficeArchive,
  inflatePart,
  OFFICE_LIMITS,
  PartTooDeepError,
} from './officeArchive';
import { encodeZipBase64InBrowser } from './zipBase64';
import { argbColour, parseRange, workbookSheets } from './workbookSheets';

async function workbook(build: (book: ExcelJS.Workbook) => void): Promise<Uint8Array> {
  const book = new ExcelJS.Workbook();
  build(book);
  return new Uint8Array(await book.xlsx.writeBuffer());
}

const cells = (html: string) => {
  const table = new DOMParser().parseFromString(html, 'text/html').querySelector('table')!;
  return Array.from(table.querySelectorAll('tr')).map((row) => Array.from(row.cells));
};

/**
 * Counts the workbook loads while a forged sheet is read: a load would lay out every claimed cell
 * and run the worker out of memory, so each is refused at once instead.
 */
function refusedLoads() {
  const load = vi.fn(() => Promise.reject(new Error('the workbook was loaded')));
  vi.spyOn(ExcelJS.Workbook.prototype, 'xlsx', 'get').mockReturnValue({
    load,
  } as unknown as ExcelJS.Xlsx);
  return load;
}

describe('workbookSheets', () => {
  afterEach(() => vi.restoreAllMocks());

  it('keeps merges, widths, styles and escaped text, sheet by sheet', async () => {
    const bytes = await workbook((book) => {
      const sheet = book.addWorksheet('Results');
      sheet.getColumn(1).width = 20;
      sheet.getCell('A1').value = 'Sample <b>&"\'';
      sheet.mergeCells('A1:B2');
      sheet.getCell('C1').value = 3.5;
      sheet.getCell('C1').font = {
        bold: true,
        size: 12,
        name: 'Ar"ial;}x',
        color: { argb: 'FF336699' },
      };
      sheet.getCell('C1').fill = {
        type: 'pattern',
        pattern: 'solid',
        fgColor: { argb: 'FFFFEE00' },
      };
      sheet.getCell('C1').border = { top: { style: 'thick', color: { argb: 'bad;colour' } } };
      sheet.getCell('C2').value = 'centred';
      sheet.getCell('C2').alignment = { horizontal: 'center', vertical: 'top', wrapText: true };
      book.addWorksheet('Empty');
    });
    const [results, empty] = await workbookSheets(bytes);
    expect([results!.name, results!.truncated, empty!.name]).toEqual(['Results', false, 'Empty']);
    expect(results!.html).toContain('<col style="width:145px"><col style="width:64px">');
    const rows = cells(results!.html);
    expect(rows.map((row) => row.length)).toEqual([2, 1]);
    const [merged, number] = rows[0]!;
    expect([merged!.rowSpan, merged!.colSpan, merged!.textContent]).toEqual([
      2,
      2,
      'Sample <b>&"\'',
    ]);
    expect(merged!.children.length).toBe(0);
    expect(number!.getAttribute('style')).toBe(
      'background:#FFEE00;color:#336699;font-size:16px;font-family:Arialx, sans-serif;' +
        'font-weight:600;text-align:right;border-top:2px solid #c9c2b6;',
    );
    expect(rows[1]![0]!.getAttribute('style')).toMatch(
      /;text-align:center;vertical-align:top;white-space:normal;$/,
    );
  });

  it('shows a formula without a calculated value as the formula, and one with it as the value', async () => {
    const bytes = await workbook((book) => {
      const sheet = book.addWorksheet('Sums');
      sheet.getCell('A1').value = 2;
      sheet.getCell('A2').value = { formula: 'A1*3' };
      sheet.getCell('A3').value = { formula: 'A1+1', result: 3 };
    });
    const [sheet] = await workbookSheets(bytes);
    expect(cells(sheet!.html).map((row) => row[0]!.textContent)).toEqual(['2', '=A1*3', '3']);
  });

  it('shows 500 of 600 rows and marks the sheet truncated', async () => {
    const bytes = await workbook((book) => {
      const sheet = book.addWorksheet('Long');
      for (let row = 1; row <= 600; row += 1) sheet.getCell(row, 1).value = row;
    });
    const [sheet] = await workbookSheets(bytes);
    expect(sheet!.truncated).toBe(true);
    const rows = cells(sheet!.html);
    expect([rows.length, rows.at(-1)![0]!.textContent]).toEqual([500, '500']);
  });

  it('refuses a sheet whose merges claim more cells than its bytes hold', async () => {
    const zip = await JSZip.loadAsync(
      await workbook((book) => (book.addWorksheet('Forged').getCell('A1').value = 1)),
    );
    const part = 'xl/worksheets/sheet1.xml';
    const xml = await zip.file(part)!.async('string');
    zip.file(
      part,
      xml.replace(
        '</sheetData>',
        '</sheetData><mergeCells count="1"><mergeCell ref="A1:XFD1048576"/></mergeCells>',
      ),
    );
    const forged = await zip.generateAsync({ type: 'uint8array' });
    const loads = refusedLoads();
    await expect(workbookSheets(forged)).rejects.toThrow(
      /sheet1\.xml claims 17179869184 merged cells, more than the file's \d+ bytes can hold/,
    );
    expect(loads).not.toHaveBeenCalled();
  });

  it('measures merges against the compressed file, so padding that inflates cannot buy cells', async () => {
    const zip = await JSZip.loadAsync(
      await workbook((book) => (book.addWorksheet('Padded').getCell('A1').value = 1)),
    );
    const part = 'xl/worksheets/sheet1.xml';
    const xml = await zip.file(part)!.async('string');
    // 6.4 MB of spaces compress to a few kilobytes; 100 million cells fit under 16 per inflated byte.
    const padding = ' '.repeat(6_400_000);
    zip.file(
      part,
      xml.replace(
        '</sheetData>',
        `</sheetData>${padding}<mergeCells count="1"><mergeCell ref="A1:CV1000000"/></mergeCells>`,
      ),
    );
    const padded = await zip.generateAsync({ type: 'uint8array', compression: 'DEFLATE' });
    expect(padded.byteLength).toBeLessThan(64 * 1024);
    const loads = refusedLoads();
    await expect(workbookSheets(padded)).rejects.toThrow(/claims 100000000 merged cells/);
    expect(loads).not.toHaveBeenCalled();
  });

  it.each([
    ['A1:B3', { top: 1, left: 1, bottom: 3, right: 2 }],
    ['AA10', { top: 10, left: 27, bottom: 10, right: 27 }],
    ['$C$5:A1', { top: 1, left: 1, bottom: 5, right: 3 }],
    ['A0:B1', null],
    ['1A:B2', null],
  ])('reads the range %s', (reference, range) => {
    expect(parseRange(reference)).toEqual(range);
  });

  it.each([
    ['FF1A2B3C', '#1A2B3C'],
    ['1a2b3c', '#1a2b3c'],
    ['FF12G45', null],
    ['red;x:1', null],
    [undefined, null],
  ])('takes the colour of %s', (argb, colour) => {
    expect(argbColour(argb)).toBe(colour);
  });
});

const A = 'http://schemas.openxmlformats.org/drawingml/2006/main';

describe('the slide repair', () => {
  it('drops overrides of missing parts only', () => {
    const xml =
      '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
      '<Override PartName="/ppt/slides/slide1.xml" ContentType="a"/>' +
      '<Override PartName="/ppt/slides/slide2.xml" ContentType="a"/>' +
      '<Override PartName="" ContentType="a"/></Types>';
    const repaired = dropMissingContentTypeOverrides(
      xml,
      (name) => name === 'ppt/slides/slide1.xml',
    );
    expect(repaired).toContain('slide1.xml');
    expect(repaired).not.toContain('slide2.xml');
    expect(repaired).toContain('PartName=""');
    expect(
      dropMissingContentTypeOverrides(
        xml.replace(/<Override PartName="\/ppt\/slides\/slide2.xml"[^>]*>/, ''),
        () => true,
      ),
    ).toBeNull();
  });

  it('copies paragraph defaults onto runs that lack them', () => {
    const xml =
      `<p:sld xmlns:p="p" xmlns:a="${A}"><a:p><a:pPr><a:defRPr sz="2400" b="1"><a:solidFill><a:srgbClr val="FF0000"/></a:solidFill><a:latin typeface="Serif"/></a:defRPr></a:pPr>` +
      '<a:r><a:t>plain</a:t></a:r>' +
      '<a:r><a:rPr sz="1200"><a:latin typeface="Mono"/></a:rPr><a:t>own</a:t></a:r>' +
      '<a:fld id="1"><a:t>3</a:t></a:fld></a:p></p:sld>';
    const repaired = new DOMParser().parseFromString(
      applyParagraphDefaults(xml)!,
      'application/xml',
    );
    const runs = Array.from(repaired.getElementsByTagNameNS(A, 'rPr'));
    expect(runs.map((run) => [run.getAttribute('sz'), run.getAttribute('b')])).toEqual([
      ['2400', '1'],
      ['1200', '1'],
      ['2400', '1'],
    ]);
    expect(
      runs.map((run) =>
        Array.from(run.children).map((child) => child.getAttribute('typeface') ?? child.localName),
      ),
    ).toEqual([
      ['solidFill', 'Serif'],
      ['Mono', 'solidFill'],
      ['solidFill', 'Serif'],
    ]);
    expect(runs[0]!.prefix).toBe('a');
    expect(runs[0]!.parentElement!.firstElementChild).toBe(runs[0]);
    expect(applyParagraphDefaults('<a:p xmlns:a="x"><unclosed></a:p>')).toBeNull();
  });

  it('mends a deck whose content types name a missing slide, and passes damage through', async () => {
    const zip = new JSZip();
    zip.file(
      '[Content_Types].xml',
      '<Types xmlns="t"><Override PartName="/ppt/slides/slide1.xml" ContentType="a"/><Override PartName="/ppt/slides/slide9.xml" ContentType="a"/></Types>',
    );
    zip.file(
      'ppt/slides/slide1.xml',
      `<p:sld xmlns:p="p" xmlns:a="${A}"><a:p><a:r><a:t>x</a:t></a:r></a:p></p:sld>`,
    );
    const bytes = await zip.generateAsync({ type: 'uint8array' });
    const repaired = await JSZip.loadAsync(await normalizePptxForPreview(bytes));
    expect(await repaired.file('[Content_Types].xml')!.async('string')).not.toContain('slide9');
    const garbage = new Uint8Array([1, 2, 3]);
    expect(await normalizePptxForPreview(garbage)).toBe(garbage);
    zip.file(
      '[Content_Types].xml',
      '<Types xmlns="t"><Override PartName="/ppt/slides/slide1.xml" ContentType="a"/></Types>',
    );
    const clean = await zip.generateAsync({ type: 'uint8array' });
    expect(await normalizePptxForPreview(clean)).toBe(clean);
  });
});

describe('checkOfficeArchive', () => {
  async function archive(parts: Record<string, string>, compression: 'STORE' | 'DEFLATE') {
    const zip = new JSZip();
    for (const [name, text] of Object.entries(parts)) zip.file(name, text);
    return zip.generateAsync({ type: 'uint8array', compression });
  }

  it.each(['STORE', 'DEFLATE'] as const)('reads the parts of a %s archive', async (compression) => {
    const bytes = await archive({ 'a.xml': '<a/>', 'word/b.xml': 'b'.repeat(5000) }, compression);
    expect(archiveEntries(bytes).map((entry) => entry.name)).toEqual([
      'a.xml',
      'word/',
      'word/b.xml',
    ]);
    const texts = await checkOfficeArchive(bytes, (name) => name.startsWith('word/'));
    expect([...texts.keys()]).toEqual(['word/b.xml']);
    expect(texts.get('word/b.xml')).toHaveLength(5000);
  });

  it('stops inflating a part at its cap and names it', async () => {
    const bytes = await archive({ 'xl/worksheets/sheet1.xml': ' '.repeat(3_000_000) }, 'DEFLATE');
    const entry = archiveEntries(bytes).find((part) => part.name.endsWith('sheet1.xml'));
    await expect(inflatePart(bytes, entry!, 1_000_000)).rejects.toThrow(
      'xl/worksheets/sheet1.xml is too large to preview',
    );
    await expect(
      checkOfficeArchive(bytes, () => false, { part: 1_000_000, total: 10_000_000 }),
    ).rejects.toThrow('sheet1.xml is too large to preview');
  });

  it('caps the parts together', async () => {
    const bytes = await archive(
      { 'a.xml': 'a'.repeat(600_000), 'b.xml': 'b'.repeat(600_000) },
      'DEFLATE',
    );
    await expect(
      checkOfficeArchive(bytes, () => false, { part: 1_000_000, total: 1_000_000 }),
    ).rejects.toThrow('the document is too large to preview');
  });

  it('refuses an XML part nested past the depth asked for, and only when asked', async () => {
    const deep = '<a>'.repeat(300) + '</a>'.repeat(300);
    const bytes = await archive({ 'word/_rels/document.xml.rels': deep }, 'DEFLATE');
    const refused = checkOfficeArchive(bytes, () => false, OFFICE_LIMITS, 256);
    await expect(refused).rejects.toThrow(PartTooDeepError);
    await expect(refused).rejects.toThrow('word/_rels/document.xml.rels nests more than 256');
    await expect(checkOfficeArchive(bytes, () => false, OFFICE_LIMITS, 300)).resolves.toEqual(
      new Map(),
    );
    await expect(checkOfficeArchive(bytes)).resolves.toEqual(new Map());
  });

  it.each([
    ['bytes that are no zip', new Uint8Array(100)],
    ['an empty file', new Uint8Array(0)],
  ])('refuses %s', async (_, bytes) => {
    await expect(checkOfficeArchive(bytes)).rejects.toThrow('not a readable office document');
  });
});

describe('zip entries read as base64 in the browser', () => {
  it('give the same text as the zip library and leave other reads alone', async () => {
    const parts = [0, 1, 2, 3, 4, 100_001].map((length) =>
      Uint8Array.from({ length }, (_, i) => (i * 151 + 7) % 256),
    );
    const zip = new JSZip();
    parts.forEach((bytes, i) => zip.file(`part${i}`, bytes));
    const read = async () =>
      Promise.all(parts.map((_, i) => zip.file(`part${i}`)!.async('base64')));
    const before = await read();
    const encode = vi.spyOn(FileReader.prototype, 'readAsDataURL');
    encodeZipBase64InBrowser();
    encodeZipBase64InBrowser();
    expect(await read()).toEqual(before);
    expect(encode).toHaveBeenCalledTimes(parts.length);
    expect(before[5]).toBe(Buffer.from(parts[5]!).toString('base64'));
    expect(await zip.file('part4')!.async('uint8array')).toEqual(parts[4]);
    encode.mockRestore();
  });
});
