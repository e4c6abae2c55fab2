import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { errorText } from '../../bridge/channel';
import { pickFolder } from '../../bridge/commands';
import { showErrorToast, showSuccessToast } from '../../stores/toasts';
import { sessionSync, syncNow } from '../../stores/turnWatchers';
import { Button } from '../../ui/Button/Button';
import { Spinner } from '../../ui/Spinner/Spinner';
import { SettingsBlock, SettingsRow } from './SettingsBlocks';

/** Mirrors each conversation into a folder the user's cloud drive syncs. */
export function ConversationSyncBlock() {
  const { t, i18n } = useTranslation('settings');
  const [folder, setFolder] = useState(() => sessionSync.syncFolder());
  const [last, setLast] = useState(() => sessionSync.lastSync());
  const [syncing, setSyncing] = useState(false);

  const choose = async () => {
    try {
      const chosen = await pickFolder();
      if (!chosen) return;
      await sessionSync.checkSyncFolder(chosen);
      sessionSync.setSyncFolder(chosen);
      setFolder(chosen);
      showSuccessToast(t('general.sync.folderSet'));
    } catch (error) {
      showErrorToast(`${t('general.sync.cannotUse')}: ${errorText(error)}`);
    }
  };
  const turnOff = () => {
    sessionSync.setSyncFolder(null);
    setFolder(null);
    showSuccessToast(t('general.sync.turnedOff'));
  };
  const syncAll = async () => {
    setSyncing(true);
    try {
      const result = await syncNow();
      if (result?.errors.length) showErrorToast(result.errors[0]!);
      else if (result)
        showSuccessToast(
          t('general.sync.synced', { imported: result.imported, exported: result.exported }),
        );
    } catch (error) {
      showErrorToast(errorText(error));
    } finally {
      setSyncing(false);
      setLast(sessionSync.lastSync());
    }
  };

  return (
    <SettingsBlock
      title={t('general.sync.title')}
      hint={folder ? t('general.sync.hintOn') : t('general.sync.hintOff')}
    >
      <SettingsRow
        title={t('general.sync.folder')}
        hint={
          folder ? <span className="settings-path">{folder}</span> : t('general.sync.folderNotSet')
        }
      >
        <Button size="sm" onClick={() => void choose()}>
          {folder ? t('general.sync.change') : t('general.sync.choose')}
        </Button>
        {folder && (
          <Button size="sm" variant="ghost" onClick={turnOff}>
            {t('general.sync.turnOff')}
          </Button>
        )}
      </SettingsRow>
      {folder && (
        <SettingsRow
          title={t('general.sync.now')}
          hint={
            <>
              {t('general.sync.nowHint')}
              {last && (
                <span className="settings-sync-last" data-failed={last.error ? true : undefined}>
                  {last.error
                    ? t('general.sync.lastFailed', { error: last.error })
                    : t('general.sync.last', {
                        when: new Date(last.at).toLocaleString(i18n.language),
                        imported: last.imported,
                        exported: last.exported,
                      })}
                </span>
              )}
            </>
          }
        >
          <Button size="sm" disabled={syncing} onClick={() => void syncAll()}>
            {syncing && <Spinner size={12} />}
            {syncing ? t('general.sync.syncing') : t('general.sync.now')}
          </Button>
        </SettingsRow>
      )}
    </SettingsBlock>
  );
}
