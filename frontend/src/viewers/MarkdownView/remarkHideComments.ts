// HTML comments in Markdown are notes for whoever edits the file (an import's marker, a template's
// hints); a Markdown reader shows nothing of them. Raw HTML is otherwise shown as text here, so the
// comments are taken out before it is.
import type { Root } from 'mdast';

interface Node {
  type: string;
  value?: string;
  children?: Node[];
}

const COMMENT_ONLY = /^\s*(?:<!--[\s\S]*?-->\s*)+$/;

function prune(node: Node): void {
  if (!node.children) return;
  node.children = node.children.filter(
    (child) => !(child.type === 'html' && COMMENT_ONLY.test(child.value ?? '')),
  );
  node.children.forEach(prune);
}

export default function remarkHideComments() {
  return (tree: Root) => prune(tree);
}
