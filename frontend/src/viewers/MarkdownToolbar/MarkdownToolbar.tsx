import {
  Bold,
  Code,
  Heading1,
  Heading2,
  Heading3,
  Italic,
  Link,
  List,
  ListChecks,
  ListOrdered,
  Pilcrow,
  Quote,
  Strikethrough,
} from 'lucide-react';
import { Fragment, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import type { EditorCommands } from '../CodeEditor/editorHandle';
import { IconButton } from '../../ui/IconButton/IconButton';
import './MarkdownToolbar.css';

type Action = { key: string; icon: ReactNode; run: (editor: EditorCommands) => void };

const prefix = (text: string) => (editor: EditorCommands) => editor.linePrefix(text);
const wrap = (before: string, after?: string) => (editor: EditorCommands) =>
  editor.wrap(before, after);

// Each inner list is one group; separators stand between groups.
const GROUPS: Action[][] = [
  [
    { key: 'paragraph', icon: <Pilcrow />, run: prefix('') },
    { key: 'heading1', icon: <Heading1 />, run: prefix('# ') },
    { key: 'heading2', icon: <Heading2 />, run: prefix('## ') },
    { key: 'heading3', icon: <Heading3 />, run: prefix('### ') },
  ],
  [
    { key: 'bold', icon: <Bold />, run: wrap('**') },
    { key: 'italic', icon: <Italic />, run: wrap('*') },
    { key: 'strikethrough', icon: <Strikethrough />, run: wrap('~~') },
  ],
  [
    { key: 'bulletList', icon: <List />, run: prefix('- ') },
    { key: 'numberedList', icon: <ListOrdered />, run: prefix('1. ') },
    { key: 'checklist', icon: <ListChecks />, run: prefix('- [ ] ') },
  ],
  [
    { key: 'quote', icon: <Quote />, run: prefix('> ') },
    { key: 'link', icon: <Link />, run: wrap('[', '](url)') },
    { key: 'code', icon: <Code />, run: wrap('`') },
  ],
];

export function MarkdownToolbar({ editor }: { editor: () => EditorCommands | null | undefined }) {
  const { t } = useTranslation('inspector');
  return (
    <div className="markdown-toolbar" role="toolbar" aria-label={t('markdownToolbar.label')}>
      {GROUPS.map((group, index) => (
        <Fragment key={index}>
          {index > 0 && <span className="markdown-toolbar__separator" role="separator" />}
          {group.map((action) => (
            <IconButton
              key={action.key}
              size="sm"
              label={t(`markdownToolbar.${action.key}`)}
              icon={action.icon}
              // Keeps the editor's focus and selection.
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => {
                const current = editor();
                if (current) action.run(current);
              }}
            />
          ))}
        </Fragment>
      ))}
    </div>
  );
}
