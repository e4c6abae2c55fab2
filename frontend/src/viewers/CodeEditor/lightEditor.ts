// The light editor of notebook cells, loaded as its own script file on first use.
import {
  defaultKeymap,
  history,
  historyKeymap,
  indentLess,
  indentMore,
} from '@codemirror/commands';
import { json } from '@codemirror/lang-json';
import { markdown } from '@codemirror/lang-markdown';
import { python } from '@codemirror/lang-python';
import {
  bracketMatching,
  HighlightStyle,
  indentOnInput,
  syntaxHighlighting,
} from '@codemirror/language';
import { EditorState, Prec, type Extension } from '@codemirror/state';
import { EditorView, keymap, lineNumbers, placeholder as placeholderText } from '@codemirror/view';
import { tags } from '@lezer/highlight';
import { applyLinePrefix, wrapSelection } from '../../core/markdownEdits';
import type { EditorHandle, LightEditorOptions } from './editorHandle';
import { markdownTooDeep } from '../../core/nestingDepth';

const colours = HighlightStyle.define([
  {
    tag: [tags.keyword, tags.modifier, tags.operatorKeyword],
    color: 'var(--hl-keyword)',
  },
  {
    tag: [
      tags.function(tags.variableName),
      tags.labelName,
      tags.definition(tags.variableName),
      tags.propertyName,
    ],
    color: 'var(--hl-entity)',
  },
  { tag: [tags.number, tags.bool, tags.null, tags.atom], color: 'var(--hl-constant)' },
  { tag: [tags.string, tags.regexp], color: 'var(--hl-string)' },
  { tag: [tags.standard(tags.variableName), tags.self], color: 'var(--hl-builtin)' },
  { tag: tags.comment, color: 'var(--hl-comment)' },
  { tag: [tags.tagName, tags.heading], color: 'var(--hl-tag)' },
  { tag: tags.strong, fontWeight: '600' },
  { tag: tags.emphasis, fontStyle: 'italic' },
  { tag: tags.link, textDecoration: 'underline' },
]);

const look = EditorView.theme({
  '&': { color: 'var(--color-text, var(--text))', backgroundColor: 'transparent' },
  '&.cm-focused': { outline: 'none' },
  '.cm-content': {
    padding: '0.75rem',
    fontFamily: 'var(--font-mono)',
    fontSize: '12.5px',
    lineHeight: '1.65',
  },
  '.cm-gutters': {
    backgroundColor: 'transparent',
    border: 'none',
    color: 'var(--hl-comment)',
  },
  '.cm-activeLine': { backgroundColor: 'transparent' },
});

/** A text's language; Markdown too deep for its parser, which recurses once per level, stays plain. */
function languageSupport(language: LightEditorOptions['language'], doc: string): Extension {
  if (language === 'python') return python();
  if (language === 'markdown') return markdownTooDeep(doc) ? [] : markdown();
  if (language === 'json') return json();
  return [];
}

export function mountEditor(options: LightEditorOptions): EditorHandle {
  const callerKeys = Prec.highest(
    keymap.of(
      [...new Set(options.getCommands().map((command) => command.key))].map((key) => ({
        key,
        run: () =>
          options
            .getCommands()
            .find((command) => command.key === key)
            ?.run() ?? false,
      })),
    ),
  );
  const view = new EditorView({
    parent: options.parent,
    state: EditorState.create({
      doc: options.doc,
      extensions: [
        callerKeys,
        history(),
        indentOnInput(),
        bracketMatching(),
        syntaxHighlighting(colours),
        languageSupport(options.language, options.doc),
        options.lineNumbers ? lineNumbers() : [],
        options.placeholder ? placeholderText(options.placeholder) : [],
        keymap.of([
          ...defaultKeymap,
          ...historyKeymap,
          { key: 'Tab', run: indentMore, shift: indentLess },
        ]),
        EditorState.readOnly.of(options.readOnly),
        EditorView.editable.of(!options.readOnly),
        EditorView.contentAttributes.of({
          'aria-label': options.ariaLabel,
          ...(options.readOnly ? { 'aria-readonly': 'true' } : {}),
        }),
        EditorView.lineWrapping,
        look,
        EditorView.updateListener.of((update) => {
          if (update.docChanged) options.onChange(update.state.doc.toString());
        }),
      ],
    }),
  });

  const lineRange = () => {
    const { from, to } = view.state.selection.main;
    return { from: view.state.doc.lineAt(from).from, to: view.state.doc.lineAt(to).to };
  };

  return {
    setValue(text) {
      if (view.state.doc.toString() === text) return;
      view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
    },
    relabel(ariaLabel, readOnly) {
      view.contentDOM.setAttribute('aria-label', ariaLabel);
      if (readOnly) view.contentDOM.setAttribute('aria-readonly', 'true');
      else view.contentDOM.removeAttribute('aria-readonly');
    },
    focus: () => view.focus(),
    focusAtEnd() {
      view.dispatch({ selection: { anchor: view.state.doc.length } });
      view.focus();
    },
    wrap(before, after) {
      const { from, to } = view.state.selection.main;
      const result = wrapSelection(view.state.sliceDoc(from, to), before, after);
      view.dispatch({
        changes: { from, to, insert: result.text },
        selection: { anchor: from + result.inner[0], head: from + result.inner[1] },
      });
    },
    linePrefix(prefix) {
      const { from, to } = lineRange();
      const text = applyLinePrefix(view.state.sliceDoc(from, to), prefix);
      view.dispatch({
        changes: { from, to, insert: text },
        selection: { anchor: from + text.length },
      });
    },
    insert(text) {
      const { from, to } = view.state.selection.main;
      view.dispatch({
        changes: { from, to, insert: text },
        selection: { anchor: from + text.length },
      });
    },
    destroy: () => view.destroy(),
  };
}
