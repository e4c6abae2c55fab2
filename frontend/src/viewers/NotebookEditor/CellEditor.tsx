import { json } from '@codemirror/lang-json';
import { markdown } from '@codemirror/lang-markdown';
import { python } from '@codemirror/lang-python';
import { HighlightStyle, syntaxHighlighting } from '@codemirror/language';
import { EditorState, type Extension } from '@codemirror/state';
import { EditorView, keymap, placeholder } from '@codemirror/view';
import { tags } from '@lezer/highlight';
import { minimalSetup } from 'codemirror';
import { useEffect, useRef } from 'react';
import { markdownTooDeep } from '../../core/nestingDepth';

const highlight = HighlightStyle.define([
  { tag: [tags.keyword, tags.controlKeyword, tags.operatorKeyword], color: 'var(--hl-keyword)' },
  { tag: [tags.string, tags.special(tags.string)], color: 'var(--hl-string)' },
  { tag: [tags.number, tags.bool, tags.null, tags.atom], color: 'var(--hl-constant)' },
  { tag: [tags.comment, tags.lineComment, tags.blockComment], color: 'var(--hl-comment)' },
  {
    tag: [tags.function(tags.variableName), tags.definition(tags.variableName)],
    color: 'var(--hl-entity)',
  },
  { tag: [tags.standard(tags.variableName), tags.className], color: 'var(--hl-builtin)' },
  { tag: tags.heading, fontWeight: '600', color: 'var(--text)' },
  { tag: tags.emphasis, fontStyle: 'italic' },
  { tag: tags.strong, fontWeight: '600' },
  { tag: tags.link, color: 'var(--link)' },
]);

/** A cell's language; Markdown too deep for its parser, which recurses once per level, stays plain. */
function languageFor(language: string, code: string): Extension {
  switch (language) {
    case 'python':
    case 'py':
      return python();
    case 'markdown':
    case 'md':
      return markdownTooDeep(code) ? [] : markdown();
    case 'json':
    case 'ipynb':
      return json();
    default:
      return [];
  }
}

export interface CellKeys {
  run(): void;
  commandMode(): void;
  focused(): void;
}

/** One cell's code editor; the text is owned by the editor and reported on each change. */
export function CellEditor({
  code,
  language,
  label,
  keys,
  onChange,
  focusAtEnd,
}: {
  code: string;
  language: string;
  label: string;
  keys: CellKeys;
  onChange: (code: string) => void;
  /** Changes when the cell should take the focus with the cursor at its end. */
  focusAtEnd: number;
}) {
  const host = useRef<HTMLDivElement>(null);
  const view = useRef<EditorView | null>(null);
  const latest = useRef({ keys, onChange });
  useEffect(() => {
    latest.current = { keys, onChange };
  });

  useEffect(() => {
    const editor = new EditorView({
      parent: host.current as HTMLElement,
      state: EditorState.create({
        doc: code,
        extensions: [
          keymap.of([
            { key: 'Shift-Enter', run: () => (latest.current.keys.run(), true) },
            { key: 'Mod-Enter', run: () => (latest.current.keys.run(), true) },
            {
              key: 'Escape',
              run: () => (latest.current.keys.commandMode(), true),
            },
          ]),
          minimalSetup,
          languageFor(language, code),
          syntaxHighlighting(highlight),
          EditorView.lineWrapping,
          placeholder(' '),
          EditorView.contentAttributes.of({ 'aria-label': label }),
          EditorView.updateListener.of((update) => {
            if (update.docChanged) latest.current.onChange(update.state.doc.toString());
            if (update.focusChanged && update.view.hasFocus) latest.current.keys.focused();
          }),
        ],
      }),
    });
    view.current = editor;
    return () => editor.destroy();
    // The editor is made once per cell and language; later text comes from the disk (below).
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [language, label]);

  // A new text from outside (the disk watch) replaces the editor's.
  useEffect(() => {
    const editor = view.current;
    if (!editor || editor.state.doc.toString() === code) return;
    editor.dispatch({ changes: { from: 0, to: editor.state.doc.length, insert: code } });
  }, [code]);

  useEffect(() => {
    const editor = view.current;
    if (!editor || focusAtEnd === 0) return;
    editor.focus();
    editor.dispatch({ selection: { anchor: editor.state.doc.length } });
  }, [focusAtEnd]);

  return <div className="notebook-cell__editor" ref={host} />;
}
