// The marker line an import leaves in a copied project's AGENTS.md. It tells the back end that the
// import note is already there; to the reader it is noise, so the memory editor hides it and puts
// it back on save.

export const IMPORT_MARKER = '<!-- veyra-desktop:imported -->';
const MARKER_LINE = /^<!-- veyra-desktop:imported -->\r?\n?/m;
const IMPORT_NOTE = /^> Imported into this workspace by copying from /m;

/** The text as the user reads and edits it. */
export function withoutImportMarker(text: string): string {
  return text.replace(MARKER_LINE, '');
}

/** The text to store: `edited`, with the marker back where the stored `original` had one. */
export function withImportMarker(edited: string, original: string): string {
  if (!MARKER_LINE.test(original) || MARKER_LINE.test(edited)) return edited;
  const note = IMPORT_NOTE.exec(edited);
  if (note) return `${edited.slice(0, note.index)}${IMPORT_MARKER}\n${edited.slice(note.index)}`;
  return `${edited}${edited === '' || edited.endsWith('\n') ? '' : '\n'}${IMPORT_MARKER}\n`;
}
