import {
  Atom,
  BookOpen,
  Dna,
  FileText,
  Film,
  Folder,
  Highlighter,
  Image,
  Table,
} from 'lucide-react';
import { extensionOf, previewKind } from '../../core/fileKinds';
import type { FolderEntry } from '../../core/filesBrowsing';

export function EntryIcon({ entry }: { entry: FolderEntry }) {
  if (entry.isDir) return <Folder className="files-view__folder-icon" />;
  if (extensionOf(entry.name) === 'ipynb') return <BookOpen />;
  switch (previewKind(entry.name)) {
    case 'image':
    case 'fits':
    case 'anomaly':
    case 'phase':
      return <Image />;
    case 'video':
      return <Film />;
    case 'table':
      return <Table />;
    case 'molecule':
    case 'dos':
    case 'bands':
      return <Atom />;
    case 'genome':
      return <Dna />;
    case 'qcode':
      return <Highlighter />;
    default:
      return <FileText />;
  }
}
