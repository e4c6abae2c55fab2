// The slide renderer reads each picture of a deck as base64 text, which the zip library encodes in
// script, in one pass over the whole part once it is read: a 20 MB photograph held the page for over
// a second. The browser's own encoder does it away from the page's thread.
import JSZip from 'jszip';

/** `bytes` as base64, encoded by the browser. */
function encodeBase64(bytes: Uint8Array): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const url = reader.result as string;
      resolve(url.slice(url.indexOf(',') + 1));
    };
    reader.onerror = () => reject(reader.error ?? new Error('the part could not be encoded'));
    reader.readAsDataURL(new Blob([bytes as Uint8Array<ArrayBuffer>]));
  });
}

let encodingInBrowser = false;

/**
 * Has every zip entry read as base64, by any user of the zip library, take the browser's encoder;
 * the text is the same. Safe to call more than once.
 */
export function encodeZipBase64InBrowser(): void {
  if (encodingInBrowser) return;
  encodingInBrowser = true;
  const entry = Object.getPrototypeOf(
    new JSZip().file('entry', '').file('entry'),
  ) as JSZip.JSZipObject;
  type Read = (
    this: JSZip.JSZipObject,
    type: string,
    onUpdate?: JSZip.OnUpdateCallback,
  ) => Promise<unknown>;
  const read = Reflect.get(entry, 'async') as Read;
  const readInBrowser: Read = function (type, onUpdate) {
    if (type !== 'base64') return read.call(this, type, onUpdate);
    return (read.call(this, 'uint8array', onUpdate) as Promise<Uint8Array>).then(encodeBase64);
  };
  entry.async = readInBrowser as JSZip.JSZipObject['async'];
}
