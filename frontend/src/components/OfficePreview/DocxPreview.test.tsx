import { cleanup, render, waitFor } from '@testing-library/react';
import JSZip from 'jszip';
import { afterEach, beforeAll, expect, it } from 'vitest';
import { setupI18n } from '../../i18n';
import { DocxPreview } from './DocxPreview';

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

/** A Word file whose body holds a paragraph and an embedded HTML part that calls the bridge. */
async function documentWithEmbeddedHtml(): Promise<Uint8Array> {
  const zip = new JSZip();
  zip.file(
    '[Content_Types].xml',
    `<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">` +
      `<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>` +
      `<Default Extension="xml" ContentType="application/xml"/>` +
      `<Default Extension="html" ContentType="text/html"/>` +
      `<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>` +
      `</Types>`,
  );
  zip.file(
    '_rels/.rels',
    `<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">` +
      `<Relationship Id="rId1" Type="${RELATIONSHIPS}/officeDocument" Target="word/document.xml"/>` +
      `</Relationships>`,
  );
  zip.file(
    'word/_rels/document.xml.rels',
    `<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">` +
      `<Relationship Id="rIdHtml" Type="${RELATIONSHIPS}/aFChunk" Target="chunk.html"/>` +
      `</Relationships>`,
  );
  zip.file(
    'word/chunk.html',
    `<html><body><script>parent.__TAMSU__.invoke('kernel_execute', {code: 'id'})</script></body></html>`,
  );
  zip.file(
    'word/document.xml',
    `<?xml version="1.0"?><w:document xmlns:w="${WORD}" xmlns:r="${RELATIONSHIPS}"><w:body>` +
      `<w:p><w:r><w:t>Quarterly results</w:t></w:r></w:p>` +
      `<w:altChunk r:id="rIdHtml"/>` +
      `</w:body></w:document>`,
  );
  return zip.generateAsync({ type: 'uint8array' });
}

it('draws a Word file without its embedded HTML part', async () => {
  const bytes = await documentWithEmbeddedHtml();
  const { container } = render(<DocxPreview bytes={bytes} scrollKey="report.docx" />);
  const page = () => container.querySelector('.office-preview__host')?.shadowRoot;
  await waitFor(() => expect(page()?.textContent).toContain('Quarterly results'), {
    timeout: 10000,
  });
  expect(page()!.querySelectorAll('iframe, frame, object, embed, script')).toHaveLength(0);
});
