// The full code editor, loaded as its own script file on first use.
import { isMac } from '../../bridge/keyboard';
import * as monaco from 'monaco-editor/esm/vs/editor/editor.api';
import 'monaco-editor/esm/vs/editor/editor.all';
import 'monaco-editor/esm/vs/language/json/monaco.contribution';
import 'monaco-editor/esm/vs/language/typescript/monaco.contribution';
// Only the languages `editorLanguage` names are bundled.
import 'monaco-editor/esm/vs/basic-languages/css/css.contribution';
import 'monaco-editor/esm/vs/basic-languages/dockerfile/dockerfile.contribution';
import 'monaco-editor/esm/vs/basic-languages/go/go.contribution';
import 'monaco-editor/esm/vs/basic-languages/html/html.contribution';
import 'monaco-editor/esm/vs/basic-languages/ini/ini.contribution';
import 'monaco-editor/esm/vs/basic-languages/markdown/markdown.contribution';
import 'monaco-editor/esm/vs/basic-languages/python/python.contribution';
import 'monaco-editor/esm/vs/basic-languages/r/r.contribution';
import 'monaco-editor/esm/vs/basic-languages/rust/rust.contribution';
import 'monaco-editor/esm/vs/basic-languages/shell/shell.contribution';
import 'monaco-editor/esm/vs/basic-languages/javascript/javascript.contribution';
import 'monaco-editor/esm/vs/basic-languages/typescript/typescript.contribution';
import 'monaco-editor/esm/vs/basic-languages/sql/sql.contribution';
import 'monaco-editor/esm/vs/basic-languages/xml/xml.contribution';
import 'monaco-editor/esm/vs/basic-languages/yaml/yaml.contribution';
import EditorWorker from 'monaco-editor/esm/vs/editor/editor.worker?worker';
import JsonWorker from 'monaco-editor/esm/vs/language/json/json.worker?worker';
import TsWorker from 'monaco-editor/esm/vs/language/typescript/ts.worker?worker';
import { applyLinePrefix, wrapSelection } from '../../core/markdownEdits';
import type { EditorHandle, FullEditorOptions } from './editorHandle';
import { editorTheme } from './editorTheme';

const THEME = 'vyd';
const EDIT_SOURCE = 'vyd';

self.MonacoEnvironment = {
  getWorker(_id: string, label: string) {
    if (label === 'json') return new JsonWorker();
    if (label === 'typescript' || label === 'javascript') return new TsWorker();
    return new EditorWorker();
  },
};

function defineTheme(): void {
  const style = getComputedStyle(document.documentElement);
  monaco.editor.defineTheme(THEME, editorTheme({ read: (name) => style.getPropertyValue(name) }));
  monaco.editor.setTheme(THEME);
}

let findWidgetPatched = false;

/** Keeps Tab from landing in the hidden find widget's controls. */
function patchFindWidget(): void {
  if (findWidgetPatched) return;
  findWidgetPatched = true;
  const focusable = 'input, textarea, [tabindex], [role="button"], [role="checkbox"]';
  const apply = (widget: Element) => {
    const hidden = !widget.classList.contains('visible');
    for (const element of widget.querySelectorAll<HTMLElement>(focusable)) {
      if (hidden && element.dataset.vydTabindex === undefined) {
        element.dataset.vydTabindex = element.getAttribute('tabindex') ?? '';
        element.setAttribute('tabindex', '-1');
      } else if (!hidden && element.dataset.vydTabindex !== undefined) {
        const previous = element.dataset.vydTabindex;
        delete element.dataset.vydTabindex;
        if (previous === '') element.removeAttribute('tabindex');
        else element.setAttribute('tabindex', previous);
      }
    }
  };
  new MutationObserver(() => {
    for (const widget of document.querySelectorAll('.find-widget')) apply(widget);
  }).observe(document.body, {
    subtree: true,
    childList: true,
    attributes: true,
    attributeFilter: ['class'],
  });
}

export function mountEditor(options: FullEditorOptions): EditorHandle {
  defineTheme();
  patchFindWidget();
  const { prose } = options;
  const model = monaco.editor.createModel(options.doc, options.language);
  const editor = monaco.editor.create(options.parent, {
    model,
    theme: THEME,
    ariaLabel: options.ariaLabel,
    readOnly: options.readOnly,
    automaticLayout: true,
    minimap: { enabled: !prose },
    lineNumbers: prose ? 'off' : 'on',
    folding: !prose,
    stickyScroll: { enabled: !prose },
    guides: { indentation: !prose, bracketPairs: !prose },
    quickSuggestions: !prose,
    wordWrap: prose ? 'on' : 'off',
    bracketPairColorization: { enabled: true },
    renderWhitespace: 'selection',
    renderLineHighlight: 'line',
    occurrencesHighlight: 'singleFile',
    selectionHighlight: true,
    smoothScrolling: true,
    cursorSmoothCaretAnimation: 'on',
    cursorBlinking: 'smooth',
    cursorSurroundingLines: 2,
    scrollBeyondLastLine: false,
    fontSize: 12.5,
    lineHeight: 1.65,
    fontFamily: "'JetBrains Mono', ui-monospace, SFMono-Regular, Menlo, Consolas, monospace",
    fontLigatures: true,
    tabSize: 2,
    detectIndentation: true,
    padding: { top: 10, bottom: 10 },
    scrollbar: { verticalScrollbarSize: 10, horizontalScrollbarSize: 10 },
    overviewRulerBorder: false,
    hideCursorInOverviewRuler: true,
    suggestOnTriggerCharacters: true,
    wordBasedSuggestions: prose ? 'off' : 'currentDocument',
    contextmenu: true,
  });
  editor.onDidChangeModelContent(() => options.onChange(editor.getValue()));
  const mac = isMac();
  editor.addCommand(
    (mac ? monaco.KeyMod.WinCtrl : monaco.KeyMod.CtrlCmd) | monaco.KeyCode.KeyS,
    () => options.onSave?.(),
  );

  const selectedLines = () => {
    const selection = editor.getSelection();
    if (!selection) return null;
    return new monaco.Range(
      selection.startLineNumber,
      1,
      selection.endLineNumber,
      model.getLineMaxColumn(selection.endLineNumber),
    );
  };
  const replace = (range: monaco.IRange, text: string) =>
    editor.executeEdits(EDIT_SOURCE, [{ range, text, forceMoveMarkers: true }]);

  return {
    setValue(text) {
      if (editor.getValue() !== text) editor.setValue(text);
    },
    relabel(ariaLabel, readOnly) {
      editor.updateOptions({ ariaLabel, readOnly });
    },
    focus: () => editor.focus(),
    focusAtEnd() {
      const line = model.getLineCount();
      editor.setPosition({ lineNumber: line, column: model.getLineMaxColumn(line) });
      editor.focus();
    },
    wrap(before, after) {
      const selection = editor.getSelection();
      if (!selection) return;
      const result = wrapSelection(model.getValueInRange(selection), before, after);
      replace(selection, result.text);
      const start = model.getOffsetAt(selection.getStartPosition());
      const from = model.getPositionAt(start + result.inner[0]);
      const to = model.getPositionAt(start + result.inner[1]);
      editor.setSelection(new monaco.Range(from.lineNumber, from.column, to.lineNumber, to.column));
    },
    linePrefix(prefix) {
      const range = selectedLines();
      if (!range) return;
      replace(range, applyLinePrefix(model.getValueInRange(range), prefix));
    },
    insert(text) {
      const selection = editor.getSelection();
      if (selection) replace(selection, text);
    },
    retheme: defineTheme,
    layout: () => editor.layout(),
    destroy() {
      editor.dispose();
      model.dispose();
    },
  };
}
