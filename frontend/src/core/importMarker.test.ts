import { describe, expect, it } from 'vitest';
import { IMPORT_MARKER, withImportMarker, withoutImportMarker } from './importMarker';

const note =
  '> Imported into this workspace by copying from `/data/old` — see `.veyra/IMPORTED_FROM.md`.\n';
const stored = `# Agents\nUse R 4.3.\n\n${IMPORT_MARKER}\n${note}`;

describe('the import marker in the memory editor', () => {
  it('is hidden from the reader and back before the import note on save', () => {
    const shown = withoutImportMarker(stored);
    expect(shown).toBe(`# Agents\nUse R 4.3.\n\n${note}`);
    const edited = shown.replace('R 4.3', 'R 4.4');
    expect(withImportMarker(edited, stored)).toBe(stored.replace('R 4.3', 'R 4.4'));
  });

  it.each([
    ['the note deleted too', '# Agents\n', `# Agents\n${IMPORT_MARKER}\n`],
    ['no line end', '# Agents', `# Agents\n${IMPORT_MARKER}\n`],
    ['everything deleted', '', `${IMPORT_MARKER}\n`],
  ])('stays in the file with %s', (_, edited, saved) => {
    expect(withImportMarker(edited, stored)).toBe(saved);
  });

  it('leaves a text that never had one alone', () => {
    expect(withoutImportMarker('# Plain\n')).toBe('# Plain\n');
    expect(withImportMarker('# Plain, edited\n', '# Plain\n')).toBe('# Plain, edited\n');
  });
});
