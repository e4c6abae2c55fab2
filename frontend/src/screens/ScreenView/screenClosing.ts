// Whether closing a screen or a pane loses something the user would miss.
import { leaves, type LeafNode } from '../../core/layoutTree';
import type { Group } from '../../core/layoutGroups';
import { isTerminalUsed } from '../../terminal/registry';
import { hasUnsentDraft } from '../../components/Composer/composerDraft';
import { paneDraftKey } from '../../stores/sessionFields';
import { paneLosesText } from '../../hooks/unsavedText';

/** A conversation pane whose composer holds text or files not sent yet. */
export function paneHasDraft(leaf: LeafNode): boolean {
  if (leaf.content || leaf.artifact) return false;
  return hasUnsentDraft(leaf.sessionId ?? paneDraftKey(leaf.id));
}

export function screenLosesWork(group: Group): boolean {
  return leaves(group.tree).some(
    (leaf) =>
      paneHasDraft(leaf) ||
      paneLosesText(leaf.id) ||
      (leaf.content?.kind === 'terminal' && isTerminalUsed(leaf.id)),
  );
}
