import { Pencil, RotateCcw } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '../../ui/Button/Button';
import { IconButton } from '../../ui/IconButton/IconButton';
import { ConfirmRollback } from './ConfirmRollback';
import { CopyButton } from './CopyButton';
import type { ThreadHandlers } from './threadHandlers';
import type { ViewBlock } from './threadModel';
import { clamp } from '../../core/clamp';

export function UserMessage({
  block,
  handlers,
}: {
  block: Extract<ViewBlock, { kind: 'user' }>;
  handlers?: ThreadHandlers;
}) {
  const { t } = useTranslation('session');
  const [editing, setEditing] = useState<string | null>(null);
  const [confirm, setConfirm] = useState<'edit' | 'revert' | null>(null);
  const id = block.messageID;
  const canEdit = id !== undefined && handlers?.onEditMessage !== undefined;
  const canRevert = id !== undefined && handlers?.onRevertMessage !== undefined;
  const confirmed = () => {
    if (confirm === 'edit' && editing !== null) handlers?.onEditMessage?.(id!, editing.trim());
    if (confirm === 'revert') handlers?.onRevertMessage?.(id!, block.text);
    setConfirm(null);
    setEditing(null);
  };
  return (
    <div className="user-message">
      {editing === null ? (
        <div className="user-message__bubble">{block.text}</div>
      ) : (
        <div className="user-message__editor">
          <textarea
            value={editing}
            autoFocus
            rows={clamp(editing.split('\n').length, 2, 12)}
            onChange={(event) => setEditing(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === 'Escape') setEditing(null);
              if (event.key === 'Enter' && (event.ctrlKey || event.metaKey) && editing.trim())
                setConfirm('edit');
            }}
          />
          <div className="user-message__editor-actions">
            <Button size="sm" variant="ghost" onClick={() => setEditing(null)}>
              {t('message.editing.cancel')}
            </Button>
            <Button
              size="sm"
              variant="primary"
              disabled={!editing.trim()}
              onClick={() => setConfirm('edit')}
            >
              {t('message.editing.send')}
            </Button>
          </div>
        </div>
      )}
      {editing === null && (
        <div className="message-actions message-actions--end">
          <CopyButton text={block.text} label={t('message.copy')} />
          {canEdit && (
            <IconButton
              size="sm"
              label={t('message.edit')}
              icon={<Pencil />}
              onClick={() => setEditing(block.text)}
            />
          )}
          {canRevert && (
            <IconButton
              size="sm"
              label={t('message.revert')}
              icon={<RotateCcw />}
              onClick={() => setConfirm('revert')}
            />
          )}
        </div>
      )}
      <ConfirmRollback
        open={confirm !== null}
        title={t('message.confirm.title')}
        body={t('message.confirm.body')}
        action={confirm === 'edit' ? t('message.confirm.edit') : t('message.confirm.revert')}
        onCancel={() => setConfirm(null)}
        onConfirm={confirmed}
      />
    </div>
  );
}
