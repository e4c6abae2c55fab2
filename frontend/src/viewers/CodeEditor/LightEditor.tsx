import { useEffect, useRef, type Ref } from 'react';
import type { LightLanguage } from '../../core/editorLanguage';
import type { EditorCommands, EditorHandle, KeyCommand } from './editorHandle';
import './CodeEditor.css';

// The lighter CodeMirror editor for small fields such as cells, beside the full one; no screen
// mounts it yet.
export interface LightEditorProps {
  value: string;
  language?: LightLanguage;
  readOnly?: boolean;
  lineNumbers?: boolean;
  maxHeight?: number | string;
  commands?: KeyCommand[];
  onChange: (text: string) => void;
  onFocus?: () => void;
  ariaLabel: string;
  placeholder?: string;
  className?: string;
  handleRef?: Ref<EditorCommands | null>;
}

function assignRef<T>(ref: Ref<T | null> | undefined, value: T | null): void {
  if (typeof ref === 'function') ref(value);
  else if (ref) ref.current = value;
}

/** The light editor of notebook cells; its script file loads when the first one shows. */
export function LightEditor({
  value,
  language = 'text',
  readOnly = false,
  lineNumbers = false,
  maxHeight,
  commands = [],
  onChange,
  onFocus,
  ariaLabel,
  placeholder,
  className,
  handleRef,
}: LightEditorProps) {
  const parent = useRef<HTMLDivElement>(null);
  const handle = useRef<EditorHandle | null>(null);
  const latest = useRef({ value, ariaLabel, placeholder, commands, onChange });
  useEffect(() => {
    latest.current = { value, ariaLabel, placeholder, commands, onChange };
  });

  useEffect(() => {
    let removed = false;
    void import('./lightEditor').then(({ mountEditor }) => {
      if (removed || !parent.current) return;
      const current = latest.current;
      handle.current = mountEditor({
        parent: parent.current,
        doc: current.value,
        ariaLabel: current.ariaLabel,
        ...(current.placeholder !== undefined ? { placeholder: current.placeholder } : {}),
        language,
        readOnly,
        lineNumbers,
        getCommands: () => latest.current.commands,
        onChange: (text) => latest.current.onChange(text),
      });
      assignRef(handleRef, handle.current);
    });
    return () => {
      removed = true;
      handle.current?.destroy();
      handle.current = null;
      assignRef(handleRef, null);
    };
  }, [language, readOnly, lineNumbers, handleRef]);

  useEffect(() => handle.current?.relabel(ariaLabel, readOnly), [ariaLabel, readOnly]);
  useEffect(() => handle.current?.setValue(value), [value]);

  return (
    <div
      ref={parent}
      className={['light-editor', className].filter(Boolean).join(' ')}
      style={maxHeight !== undefined ? { maxHeight } : undefined}
      onFocus={onFocus}
    />
  );
}
