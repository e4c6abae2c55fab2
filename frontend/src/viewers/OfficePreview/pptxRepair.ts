// A slide deck mended before it is drawn: content-type overrides of parts the archive lacks are
// dropped, and paragraph default run properties are written out on every run, which the renderer
// otherwise ignores.
import JSZip from 'jszip';

const DRAWING_ML = 'http://schemas.openxmlformats.org/drawingml/2006/main';
const SLIDE = /^ppt\/slides\/slide\d+\.xml$/;

const parse = (xml: string): Document | null => {
  const document = new DOMParser().parseFromString(xml, 'application/xml');
  return document.getElementsByTagName('parsererror').length > 0 ? null : document;
};

/** The content-types part without overrides that name no entry; null when nothing changed. */
export function dropMissingContentTypeOverrides(
  xml: string,
  exists: (name: string) => boolean,
): string | null {
  const document = parse(xml);
  if (!document) return null;
  let changed = false;
  for (const override of Array.from(document.getElementsByTagName('Override'))) {
    const name = (override.getAttribute('PartName') ?? '').replace(/^\//, '');
    if (name !== '' && !exists(name)) {
      override.parentNode?.removeChild(override);
      changed = true;
    }
  }
  return changed ? new XMLSerializer().serializeToString(document) : null;
}

const drawingChildren = (element: Element, localName: string) =>
  Array.from(element.children).filter(
    (child) => child.namespaceURI === DRAWING_ML && child.localName === localName,
  );

/** The slide with each paragraph's default run properties copied onto its runs; null when unchanged. */
export function applyParagraphDefaults(xml: string): string | null {
  const document = parse(xml);
  if (!document) return null;
  let changed = false;
  for (const paragraph of Array.from(document.getElementsByTagNameNS(DRAWING_ML, 'p'))) {
    const properties = drawingChildren(paragraph, 'pPr')[0];
    const defaults = properties && drawingChildren(properties, 'defRPr')[0];
    if (!defaults) continue;
    for (const run of [...drawingChildren(paragraph, 'r'), ...drawingChildren(paragraph, 'fld')]) {
      let runProperties = drawingChildren(run, 'rPr')[0];
      if (!runProperties) {
        const prefix = defaults.prefix ? `${defaults.prefix}:` : '';
        runProperties = document.createElementNS(DRAWING_ML, `${prefix}rPr`);
        run.insertBefore(runProperties, run.firstChild);
        changed = true;
      }
      for (const attribute of Array.from(defaults.attributes)) {
        if (runProperties.hasAttribute(attribute.name)) continue;
        runProperties.setAttribute(attribute.name, attribute.value);
        changed = true;
      }
      for (const child of Array.from(defaults.children)) {
        if (drawingChildren(runProperties, child.localName).length > 0) continue;
        runProperties.appendChild(child.cloneNode(true));
        changed = true;
      }
    }
  }
  return changed ? new XMLSerializer().serializeToString(document) : null;
}

/** The repaired archive, or the input unchanged; never fails. */
export async function normalizePptxForPreview(bytes: Uint8Array): Promise<Uint8Array> {
  try {
    const zip = await JSZip.loadAsync(bytes);
    let changed = false;
    const types = zip.file('[Content_Types].xml');
    if (types) {
      const repaired = dropMissingContentTypeOverrides(
        await types.async('string'),
        (name) => zip.file(name) !== null,
      );
      if (repaired !== null) {
        zip.file('[Content_Types].xml', repaired);
        changed = true;
      }
    }
    for (const slide of zip.file(SLIDE)) {
      const repaired = applyParagraphDefaults(await slide.async('string'));
      if (repaired !== null) {
        zip.file(slide.name, repaired);
        changed = true;
      }
    }
    return changed ? await zip.generateAsync({ type: 'uint8array' }) : bytes;
  } catch {
    return bytes;
  }
}
