// How much text the syntax highlighter's grammars may work through at once. A grammar's work
// grows with the text and, for a few, with the square of a line; past these sizes the text is
// shown plain, so a large file or answer draws within a frame or two.

/** Coloured by a known language's grammar per call; the rest follows plain. */
export const HIGHLIGHTED_CHARS = 64 * 1024;

/** Guessing a language runs every grammar over the text: only short texts are guessed. */
export const GUESSED_CHARS = 4 * 1024;
