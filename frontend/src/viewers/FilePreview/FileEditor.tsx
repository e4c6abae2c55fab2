import type { RefObject } from 'react';
import { useTranslation } from 'react-i18next';
import type { PreviewKind } from '../../core/fileKinds';
import { CodeEditor } from '../CodeEditor/CodeEditor';
import type { EditorCommands } from '../CodeEditor/editorHandle';
import { MarkdownToolbar } from '../MarkdownToolbar/MarkdownToolbar';

interface FileEditorProps {
  kind: PreviewKind;
  draft: string | null;
  language: string | undefined;
  filename: string;
  onChange: (next: string) => void;
  onSave: () => void;
  editorHandle: RefObject<EditorCommands | null>;
}

/** The open editor: markdown gets a prose editor under its formatting toolbar. */
export function FileEditor({
  kind,
  draft,
  language,
  filename,
  onChange,
  onSave,
  editorHandle,
}: FileEditorProps) {
  const { t } = useTranslation('inspector');
  return kind === 'markdown' ? (
    <div className="file-preview__editor file-preview__editor--prose">
      <MarkdownToolbar editor={() => editorHandle.current} />
      <CodeEditor
        value={draft ?? ''}
        language={language}
        prose
        ariaLabel={t('filePreview.editorAria', { filename })}
        onChange={onChange}
        onSave={onSave}
        handleRef={editorHandle}
      />
    </div>
  ) : (
    <div className="file-preview__editor">
      <CodeEditor
        value={draft ?? ''}
        language={language}
        ariaLabel={t('filePreview.editorAria', { filename })}
        onChange={onChange}
        onSave={onSave}
        handleRef={editorHandle}
      />
    </div>
  );
}
