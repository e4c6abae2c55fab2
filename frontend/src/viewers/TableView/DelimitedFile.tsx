import { useMemo } from 'react';
import { tableForFile } from './delimited';
import { DelimitedPreview } from './TableView';

/** A CSV or TSV file's text as a table with its chart. */
export function DelimitedFile({ filename, text }: { filename: string; text: string }) {
  const table = useMemo(() => tableForFile(filename, text), [filename, text]);
  return <DelimitedPreview table={table} />;
}
