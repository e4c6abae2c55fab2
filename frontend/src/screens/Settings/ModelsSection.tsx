import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { errorText } from '../../bridge/channel';
import { runMode } from '../../bridge/runMode';
import type { Provider } from '../../core/agentRecords';
import { modelEntries, withPublicAvailability } from '../../core/modelChoices';
import { publicModelIds } from '../../stores/publicModels';
import { useSessionStore } from '../../stores/session';
import { useSignInStore } from '../../stores/signIn';
import { showErrorToast, showSuccessToast } from '../../stores/toasts';
import { Button } from '../../ui/Button/Button';
import { AgentModels } from './AgentModels';
import { ModelPalette } from './ModelPalette';
import { SettingsBlock, SettingsRow } from './SettingsBlocks';

export type CatalogueState = 'loading' | 'ready' | 'unavailable';

/** The agent's providers, asked again whenever the connection becomes ready. */
export function useProviderCatalogue(): { providers: Provider[]; state: CatalogueState } {
  const status = useSessionStore((state) => state.status);
  const serverUrl = useSessionStore((state) => state.serverUrl);
  const [catalogue, setCatalogue] = useState<{
    url: string;
    providers: Provider[];
    state: CatalogueState;
  }>({ url: serverUrl, providers: [], state: 'loading' });
  if (catalogue.url !== serverUrl)
    setCatalogue({ url: serverUrl, providers: [], state: 'loading' });
  useEffect(() => {
    if (status !== 'ready') return;
    const client = useSessionStore.getState().agentClient();
    if (!client) return;
    let current = true;
    Promise.all([client.listProviders(), publicModelIds()])
      .then(([listed, publicIds]) => {
        const providers = withPublicAvailability(listed, publicIds);
        if (current) setCatalogue({ url: serverUrl, providers, state: 'ready' });
      })
      .catch(() => {
        if (current)
          setCatalogue((known) => ({
            ...known,
            state: known.state === 'ready' ? 'ready' : 'unavailable',
          }));
      });
    return () => {
      current = false;
    };
  }, [status, serverUrl]);
  return catalogue;
}

export default function ModelsSection() {
  const { t } = useTranslation('settings');
  const { providers, state } = useProviderCatalogue();
  return (
    <div className="settings-section">
      {runMode.desktopApp && <AccountBlock />}
      <DefaultModelBlock providers={providers} state={state} />
      {runMode.desktopApp && (
        <SettingsBlock title={t('models.perAgent.title')}>
          <AgentModels providers={providers} />
        </SettingsBlock>
      )}
    </div>
  );
}

function AccountBlock() {
  const { t } = useTranslation('settings');
  const labName = useSignInStore((state) => state.labName);
  const [leaving, setLeaving] = useState(false);
  const signOut = () => {
    if (!window.confirm(t('models.account.confirm'))) return;
    setLeaving(true);
    useSignInStore
      .getState()
      .signOut()
      .catch((error: unknown) => {
        showErrorToast(t('models.account.signOutFailed', { message: errorText(error) }));
        setLeaving(false);
      });
  };
  return (
    <SettingsBlock title={t('models.account.title')} hint={t('models.account.hint')}>
      <SettingsRow
        title={
          labName
            ? t('models.account.connectedTo', { lab: labName })
            : t('models.account.connected')
        }
      >
        <Button size="sm" disabled={leaving} onClick={signOut}>
          {t('models.account.signOut')}
        </Button>
      </SettingsRow>
    </SettingsBlock>
  );
}

function DefaultModelBlock({ providers, state }: { providers: Provider[]; state: CatalogueState }) {
  const { t } = useTranslation('settings');
  const status = useSessionStore((store) => store.status);
  const modelSwitching = useSessionStore((store) => store.modelSwitching);
  const switchError = useSessionStore((store) => store.modelSwitchError);
  const defaultModel = useSessionStore((store) => store.defaultModel);
  const [open, setOpen] = useState(false);
  const [choosing, setChoosing] = useState<string | null>(null);
  const entries = modelEntries(providers);
  const current = entries.find((entry) => entry.key === defaultModel);

  const choose = async (key: string) => {
    if (choosing) return;
    setChoosing(key);
    try {
      await useSessionStore.getState().setDefaultModel(key);
      const name = entries.find((entry) => entry.key === key)?.modelName ?? key;
      showSuccessToast(t('models.model.setTo', { model: name }));
      setOpen(false);
    } catch (error) {
      showErrorToast(`${t('models.model.setFailed')}: ${errorText(error)}`);
    } finally {
      setChoosing(null);
    }
  };

  let body;
  if (status !== 'ready' && !modelSwitching && !switchError)
    body = <p className="settings-muted">{t('models.model.connect')}</p>;
  else if (state === 'unavailable')
    body = <p className="settings-muted">{t('models.model.unavailable')}</p>;
  else if (state === 'loading')
    body = <p className="settings-muted">{t('models.model.loading')}</p>;
  else
    body = (
      <>
        <SettingsRow
          title={current?.modelName ?? defaultModel ?? t('models.model.notSet')}
          hint={
            current
              ? runMode.browserMode && current.modelName !== current.modelId
                ? `${current.providerName} · ${current.modelId}`
                : current.providerName
              : undefined
          }
        >
          <Button size="sm" onClick={() => setOpen(!open)}>
            {open ? t('models.model.cancel') : t('models.model.change')}
          </Button>
        </SettingsRow>
        {open && (
          <ModelPalette
            providers={providers}
            defaultModel={defaultModel}
            choosing={choosing}
            onChoose={(key) => void choose(key)}
          />
        )}
      </>
    );
  return (
    <SettingsBlock title={t('models.model.title')} hint={t('models.model.hint')}>
      {body}
    </SettingsBlock>
  );
}
