import { useEffect, useRef, type Ref } from 'react';
import { editorLanguage } from '../../core/editorLanguage';
import { usePreferencesStore } from '../../stores/preferences';
import type { EditorCommands, EditorHandle } from './editorHandle';
import './CodeEditor.css';

export interface CodeEditorProps {
  value: string;
  language?: string;
  readOnly?: boolean;
  prose?: boolean;
  onChange: (text: string) => void;
  onSave?: () => void;
  ariaLabel: string;
  className?: string;
  handleRef?: Ref<EditorCommands | null>;
}

function assignRef<T>(ref: Ref<T | null> | undefined, value: T | null): void {
  if (typeof ref === 'function') ref(value);
  else if (ref) ref.current = value;
}

/** The full code editor in a page; its script file loads when the first one shows. */
export function CodeEditor({
  value,
  language,
  readOnly = false,
  prose = false,
  onChange,
  onSave,
  ariaLabel,
  className,
  handleRef,
}: CodeEditorProps) {
  const parent = useRef<HTMLDivElement>(null);
  const handle = useRef<EditorHandle | null>(null);
  const latest = useRef({ value, ariaLabel, readOnly, onChange, onSave });
  const theme = usePreferencesStore((state) => state.resolvedTheme);
  const languageId = editorLanguage(language);
  useEffect(() => {
    latest.current = { value, ariaLabel, readOnly, onChange, onSave };
  });

  useEffect(() => {
    let removed = false;
    void import('./fullEditor').then(({ mountEditor }) => {
      if (removed || !parent.current) return;
      const current = latest.current;
      handle.current = mountEditor({
        parent: parent.current,
        doc: current.value,
        ariaLabel: current.ariaLabel,
        language: languageId,
        readOnly: current.readOnly,
        prose,
        onChange: (text) => latest.current.onChange(text),
        onSave: () => latest.current.onSave?.(),
      });
      assignRef(handleRef, handle.current);
    });
    return () => {
      removed = true;
      handle.current?.destroy();
      handle.current = null;
      assignRef(handleRef, null);
    };
  }, [languageId, readOnly, prose, handleRef]);

  useEffect(() => handle.current?.relabel(ariaLabel, readOnly), [ariaLabel, readOnly]);
  useEffect(() => handle.current?.setValue(value), [value]);
  useEffect(() => handle.current?.retheme?.(), [theme]);

  return <div ref={parent} className={['code-editor', className].filter(Boolean).join(' ')} />;
}
