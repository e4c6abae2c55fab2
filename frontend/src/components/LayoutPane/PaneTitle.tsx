import { useTranslation } from 'react-i18next';
import { runMode } from '../../bridge/runMode';
import type { LeafNode } from '../../core/layoutTree';
import { useLayoutStore } from '../../stores/layout';
import { ConversationTitle } from '../ConversationPane/PaneHeader';

/** A pane's title in its header: a terminal's renamed in place, a conversation's by its own editor. */
export function PaneTitle({
  leaf,
  title,
  conversation,
  renaming,
  onRenaming,
  renameRequest,
}: {
  leaf: LeafNode;
  title: string;
  conversation: boolean;
  renaming: boolean;
  onRenaming: (renaming: boolean) => void;
  renameRequest: number;
}) {
  const { t } = useTranslation('session');
  const terminal = leaf.content?.kind === 'terminal' ? leaf.content : null;
  if (renaming)
    return (
      <input
        className="layout-pane__rename"
        aria-label={t('terminal.rename')}
        defaultValue={terminal?.name ?? ''}
        autoFocus
        onPointerDown={(event) => event.stopPropagation()}
        onBlur={(event) => {
          useLayoutStore.getState().renamePane(leaf.id, event.currentTarget.value);
          onRenaming(false);
        }}
        onKeyDown={(event) => {
          if (event.key === 'Enter') event.currentTarget.blur();
          if (event.key === 'Escape') onRenaming(false);
        }}
      />
    );
  if (terminal && !runMode.browserMode)
    return (
      <span title={t('terminal.renameHint')} onDoubleClick={() => onRenaming(true)}>
        {title}
      </span>
    );
  if (conversation && leaf.sessionId)
    return (
      <ConversationTitle sessionId={leaf.sessionId} fallback={title} editRequest={renameRequest} />
    );
  return title;
}
