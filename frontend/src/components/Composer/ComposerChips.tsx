// The chips of a composer's attached files and referenced conversations.
import { X } from 'lucide-react';
import type { Dispatch, SetStateAction } from 'react';
import { useTranslation } from 'react-i18next';
import { Tooltip } from '../../ui/Tooltip/Tooltip';
import type { Attachment, ConversationChoice } from './composerDraft';
import { FileChip } from './FileChip';

export function ComposerChips({
  attachments,
  references,
  removeAttachment,
  setReferences,
}: {
  attachments: Attachment[];
  references: ConversationChoice[];
  removeAttachment: (file: Attachment) => void;
  setReferences: Dispatch<SetStateAction<ConversationChoice[]>>;
}) {
  const { t } = useTranslation('session');
  return (
    <div className="composer__chips">
      {attachments.map((file) => (
        <FileChip key={file.name} name={file.name} onRemove={() => removeAttachment(file)} />
      ))}
      {references.map((ref) => (
        <Tooltip key={ref.id} label={t('composer.reference.chipTitle')}>
          <span className="composer__chip composer__chip--reference">
            #{ref.title}
            <button
              type="button"
              aria-label={t('composer.reference.removeAria')}
              onClick={() => setReferences((all) => all.filter((item) => item.id !== ref.id))}
            >
              <X />
            </button>
          </span>
        </Tooltip>
      ))}
    </div>
  );
}
