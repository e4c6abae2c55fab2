// Reads a workbook into its sheets' tables away from the page's thread.
import { workbookSheets } from './workbookSheets';

self.onmessage = async (event: MessageEvent<Uint8Array>) => {
  try {
    self.postMessage({ sheets: await workbookSheets(event.data) });
  } catch (error) {
    self.postMessage({ failure: error instanceof Error ? error.message : String(error) });
  }
};
