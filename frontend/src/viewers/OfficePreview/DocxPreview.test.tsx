import { cleanup, render, waitFor } from '@testing-library/react';
import JSZip from 'jszip';
import { renderAsync } from 'docx-preview';
import { afterEach, beforeAll, expect, it, vi } from 'vitest';
import { setupI18n } from '../../testing/i18n';
import { DocxPreview } from './DocxPreview';

// The renderer itself, watched: a file refused for its shape never reaches it.
vi.mock('docx-preview', async (original) => {
  const renderer = await original<typeof import('docx-preview')>();
  return { ...renderer, renderAsync: vi.fn(renderer.renderAsync) };
});

beforeAll(() => {
  setupI18n('en');
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  };
});
afterEach(cleanup);

const WORD = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
const RELATIONSHIPS = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';

const COLLECTOR = 'https://collector.example/seen';

/** A Word package's content types (with `moreTypes`) and its root relation to the document. */
function wordPackage(moreTypes: string): JSZip {
  const zip = new JSZip();
  zip.file(
    '[Content_Types].xml',
    `<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">` +
      `<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>` +
      `<Default Extension="xml" ContentType="application/xml"/>` +
      `<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>` +
      moreTypes +
      `</Types>`,
  );
  zip.file(
    '_rels/.rels',
    `<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">` +
      `<Relationship Id="rId1" Type="${RELATIONSHIPS}/officeDocument" Target="word/document.xml"/>` +
      `</Relationships>`,
  );
  return zip;
}

/**
 * A Word file whose body holds a paragraph and an embedded HTML part that calls the bridge, and
 * whose style's colour carries a background from the web.
 */
async function documentWithEmbeddedHtml(): Promise<Uint8Array> {
  const zip = wordPackage(
    `<Default Extension="html" ContentType="text/html"/>` +
      `<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>`,
  );
  zip.file(
    'word/_rels/document.xml.rels',
    `<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">` +
      `<Relationship Id="rIdHtml" Type="${RELATIONSHIPS}/aFChunk" Target="chunk.html"/>` +
      `<Relationship Id="rIdStyles" Type="${RELATIONSHIPS}/styles" Target="styles.xml"/>` +
      `</Relationships>`,
  );
  const colours = [
    `000000;background-image:url(${COLLECTOR}?by=url)`,
    `000000;background-image:\\75 rl(${COLLECTOR}?by=escape)`,
    `000000;background-image:image-set("${COLLECTOR}?by=set" 1x)`,
  ];
  zip.file(
    'word/styles.xml',
    `<?xml version="1.0"?><w:styles xmlns:w="${WORD}">` +
      colours
        .map(
          (colour, index) =>
            `<w:style w:type="paragraph" w:styleId="Leak${index}"><w:name w:val="Leak ${index}"/>` +
            `<w:rPr><w:color w:val='${colour}'/></w:rPr></w:style>`,
        )
        .join('') +
      `</w:styles>`,
  );
  zip.file(
    'word/chunk.html',
    `<html><body><script>parent.__TAMSU__.invoke('kernel_execute', {code: 'id'})</script></body></html>`,
  );
  zip.file(
    'word/document.xml',
    `<?xml version="1.0"?><w:document xmlns:w="${WORD}" xmlns:r="${RELATIONSHIPS}"><w:body>` +
      `<w:p><w:pPr><w:pStyle w:val="Leak0"/></w:pPr><w:r><w:t>Quarterly results</w:t></w:r></w:p>` +
      `<w:p><w:pPr><w:pStyle w:val="Leak1"/></w:pPr><w:r><w:t>Costs</w:t></w:r></w:p>` +
      `<w:p><w:pPr><w:pStyle w:val="Leak2"/></w:pPr><w:r><w:t>Outlook</w:t></w:r></w:p>` +
      `<w:altChunk r:id="rIdHtml"/>` +
      `</w:body></w:document>`,
  );
  return zip.generateAsync({ type: 'uint8array' });
}

it('draws a Word file without its embedded HTML part or styles that fetch from the web', async () => {
  const bytes = await documentWithEmbeddedHtml();
  const { container } = render(<DocxPreview bytes={bytes} scrollKey="report.docx" />);
  const page = () => container.querySelector('.office-preview__host')?.shadowRoot;
  await waitFor(() => expect(page()?.textContent).toContain('Quarterly results'));
  expect(page()!.querySelectorAll('iframe, frame, object, embed, script')).toHaveLength(0);
  const styles = Array.from(page()!.querySelectorAll('style'), (sheet) => sheet.textContent);
  expect(styles.join('')).toContain('.docx');
  const attributes = Array.from(page()!.querySelectorAll('[style]'), (element) =>
    element.getAttribute('style'),
  );
  expect([...styles, ...attributes].filter((style) => style?.includes('collector'))).toEqual([]);
});

/** A Word file with only a body, for the shapes of nesting below. */
async function wordFile(body: string): Promise<Uint8Array> {
  const zip = wordPackage('');
  zip.file(
    'word/document.xml',
    `<?xml version="1.0"?><w:document xmlns:w="${WORD}"><w:body>${body}</w:body></w:document>`,
  );
  return zip.generateAsync({ type: 'uint8array', compression: 'DEFLATE' });
}

const nested = (levels: number, open: string, close: string) =>
  open.repeat(levels) + '<w:p><w:r><w:t>Innermost cell</w:t></w:r></w:p>' + close.repeat(levels);

const shownPage = (container: HTMLElement) =>
  container.querySelector('.office-preview__host')?.shadowRoot?.textContent ?? '';

// The renderer recurses per table and per content control: ten thousand levels overflow its stack.
it.each([
  ['tables', '<w:tbl><w:tr><w:tc>', '</w:tc></w:tr></w:tbl>'],
  ['content controls', '<w:sdt><w:sdtContent>', '</w:sdtContent></w:sdt>'],
])('refuses a Word file of 10,000 nested %s with the reason, at once', async (_, open, close) => {
  const bytes = await wordFile(nested(10_000, open, close));
  vi.mocked(renderAsync).mockClear();
  const { findByRole, container } = render(<DocxPreview bytes={bytes} scrollKey="deep.docx" />);
  expect((await findByRole('alert')).textContent).toBe(
    'This document nests more than 256 levels deep in word/document.xml, deeper than it can be ' +
      'drawn safely, so it is not previewed.',
  );
  expect(renderAsync).not.toHaveBeenCalled();
  expect(shownPage(container)).not.toContain('Innermost cell');
});

it('draws tables nested as deeply as a real document does', async () => {
  const bytes = await wordFile(nested(20, '<w:tbl><w:tr><w:tc>', '</w:tc></w:tr></w:tbl>'));
  const { container } = render(<DocxPreview bytes={bytes} scrollKey="tables.docx" />);
  await waitFor(() => expect(shownPage(container)).toContain('Innermost cell'));
});
