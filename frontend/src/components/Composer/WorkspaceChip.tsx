// The folder a draft's first turn starts in: a new dated folder unless the user picks one.
import { Folder, Loader2 } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { errorText } from '../../bridge/channel';
import { pickFolder } from '../../bridge/commands';
import { lastComponent } from '../../core/fileKinds';
import { datedName } from '../../stores/sessionFields';
import { useSessionStore } from '../../stores/session';
import { showErrorToast } from '../../stores/toasts';
import { Tooltip } from '../../ui/Tooltip/Tooltip';

export function WorkspaceChip({ draftKey }: { draftKey: string }) {
  const { t } = useTranslation('session');
  const folder = useSessionStore((state) => state.draftWorkspaces[draftKey] ?? null);
  const sending = useSessionStore((state) => state.sendingSessions[draftKey] === true);
  const [switching, setSwitching] = useState(false);
  const name = folder ? lastComponent(folder.replace(/[/\\]+$/, '')) : '';

  const choose = async () => {
    const path = await pickFolder().catch((error: unknown) => {
      showErrorToast(errorText(error));
      return null;
    });
    if (!path) return;
    setSwitching(true);
    try {
      await useSessionStore.getState().switchWorkspace({ path, key: draftKey });
    } finally {
      setSwitching(false);
    }
  };

  const title = folder
    ? t('workspaceChip.titlePinned', { workspace: folder })
    : t('workspaceChip.titleUnpinned', { name: datedName(new Date()) });
  return (
    <Tooltip label={title}>
      <button
        type="button"
        className="composer__tool composer__workspace"
        data-pinned={folder ? true : undefined}
        disabled={sending || switching}
        onClick={() => void choose()}
      >
        {switching ? <Loader2 className="spin" /> : <Folder />}
        <span className="composer__mode-label">
          {switching ? t('workspaceChip.switching') : name || t('workspaceChip.fallbackName')}
        </span>
      </button>
    </Tooltip>
  );
}
