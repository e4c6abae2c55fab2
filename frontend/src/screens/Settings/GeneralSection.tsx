import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { errorText } from '../../bridge/channel';
import {
  openWorkspaceBase,
  pickFolder,
  setWorkspaceBase,
  workspaceBase,
} from '../../bridge/commands';
import { FIRST_NAME_LIMIT } from '../../core/preferences';
import { usePreferencesStore } from '../../stores/preferences';
import { autoReviewOn } from '../../stores/autoReviewSetting';
import { backgroundReviewer, useSessionStore } from '../../stores/session';
import { showErrorToast, showSuccessToast } from '../../stores/toasts';
import { useTourStore } from '../../stores/tour';
import { setTurnNotify, turnNotifyOn } from '../../stores/turnWatchers';
import { runMode } from '../../bridge/runMode';
import { Button } from '../../ui/Button/Button';
import { AppUpdatesBlock } from '../../components/UpdateNotice/AppUpdatesBlock';
import { ConversationSyncBlock } from './ConversationSyncBlock';
import { SettingsBlock, SettingsRow, Switch } from './SettingsBlocks';
import { StallGuardBlock } from './StallGuardBlock';

export default function GeneralSection() {
  const { t } = useTranslation('settings');
  const navigate = useNavigate();
  const firstName = usePreferencesStore((state) => state.firstName);
  const acp = useSessionStore((state) => state.runtimeKind === 'acp');
  const [base, setBase] = useState<string | null>(null);

  useEffect(() => {
    let current = true;
    void workspaceBase().then((folder) => current && setBase(folder));
    return () => {
      current = false;
    };
  }, []);

  const changeBase = async () => {
    try {
      const chosen = await pickFolder();
      if (!chosen) return;
      const inForce = await setWorkspaceBase(chosen);
      setBase(typeof inForce === 'string' ? inForce : chosen);
      showSuccessToast(t('general.workspace.changed'));
    } catch (error) {
      showErrorToast(`${t('general.workspace.changeFailed')}: ${errorText(error)}`);
    }
  };

  return (
    <div className="settings-section">
      <SettingsBlock title={t('general.profile.title')} hint={t('general.profile.hint')}>
        <SettingsRow
          title={<label htmlFor="settings-first-name">{t('general.profile.firstName')}</label>}
        >
          <input
            id="settings-first-name"
            className="settings-input"
            value={firstName}
            maxLength={FIRST_NAME_LIMIT}
            autoComplete="given-name"
            onChange={(event) => usePreferencesStore.getState().setFirstName(event.target.value)}
          />
        </SettingsRow>
      </SettingsBlock>
      <SettingsBlock title={t('general.tour.title')}>
        <SettingsRow title={t('general.tour.replay')} hint={t('general.tour.hint')}>
          <Button
            size="sm"
            onClick={() => {
              void navigate('/live');
              useTourStore.getState().start();
            }}
          >
            {t('general.tour.button')}
          </Button>
        </SettingsRow>
      </SettingsBlock>
      {runMode.desktopApp && <AppUpdatesBlock />}
      <SettingsBlock title={t('general.workspace.title')} hint={t('general.workspace.hint')}>
        <SettingsRow
          title={
            base ? (
              <span className="settings-path">{base}</span>
            ) : (
              <span className="settings-muted">{t('general.workspace.unknown')}</span>
            )
          }
        >
          {base && (
            <>
              <Button size="sm" onClick={() => void changeBase()}>
                {t('general.workspace.change')}
              </Button>
              <Button
                size="sm"
                variant="ghost"
                onClick={() =>
                  void openWorkspaceBase().catch((error: unknown) =>
                    showErrorToast(errorText(error)),
                  )
                }
              >
                {t('general.workspace.reveal')}
              </Button>
            </>
          )}
        </SettingsRow>
      </SettingsBlock>
      {!acp && <AgentWatchBlocks />}
    </div>
  );
}

/** What watches the agent's turns; an ACP agent runs its turns without them. */
function AgentWatchBlocks() {
  const { t } = useTranslation('settings');
  const [review, setReview] = useState(autoReviewOn);
  const [notify, setNotify] = useState(turnNotifyOn);
  return (
    <>
      <SettingsBlock title={t('general.review.title')} hint={t('general.review.hint')}>
        <SettingsRow title={t('general.review.switch')} hint={t('general.review.switchHint')}>
          <Switch
            checked={review}
            label={t('general.review.switch')}
            onChange={(on) => {
              void backgroundReviewer().setAutoReview(on);
              setReview(on);
            }}
          />
        </SettingsRow>
      </SettingsBlock>
      {runMode.desktopApp && (
        <SettingsBlock title={t('general.notify.title')} hint={t('general.notify.hint')}>
          <SettingsRow title={t('general.notify.switch')} hint={t('general.notify.switchHint')}>
            <Switch
              checked={notify}
              label={t('general.notify.switch')}
              onChange={(on) => {
                setTurnNotify(on);
                setNotify(on);
              }}
            />
          </SettingsRow>
        </SettingsBlock>
      )}
      <StallGuardBlock />
      {runMode.desktopApp && <ConversationSyncBlock />}
    </>
  );
}
