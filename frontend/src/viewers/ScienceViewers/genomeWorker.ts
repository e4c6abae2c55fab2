// Reads an annotation file and packs each contig's rows away from the page's thread: a file of
// 200,000 lines takes a good part of a second. The rows cross as moved buffers, not copies.
import { readAnnotations, tracksOf, type AnnotationFormat } from './genome';

export interface GenomeRequest {
  text: string;
  format: AnnotationFormat;
}

self.onmessage = (event: MessageEvent<GenomeRequest>) => {
  try {
    const read = tracksOf(readAnnotations(event.data.text, event.data.format));
    const transfer = [...read.tracks.values()].map(({ rows }) => rows.buffer);
    self.postMessage({ read }, { transfer });
  } catch (error) {
    self.postMessage({ failure: error instanceof Error ? error.message : String(error) });
  }
};
