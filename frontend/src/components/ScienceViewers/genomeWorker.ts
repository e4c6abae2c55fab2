// Reads an annotation file's features away from the page's thread.
import { readAnnotations, type AnnotationFormat } from './genome';

self.onmessage = (event: MessageEvent<{ text: string; format: AnnotationFormat }>) => {
  try {
    self.postMessage({ set: readAnnotations(event.data.text, event.data.format) });
  } catch (error) {
    self.postMessage({ failure: error instanceof Error ? error.message : String(error) });
  }
};
