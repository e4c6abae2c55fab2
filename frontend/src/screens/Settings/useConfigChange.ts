import { useCallback, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { errorText } from '../../bridge/channel';
import { runConfigChange } from '../../core/configChange';
import { useSessionStore } from '../../stores/session';
import { showErrorToast, showSuccessToast } from '../../stores/toasts';

/**
 * The section's shared busy flag and the routine that wraps every change of the agent's
 * configuration: reload what the agent offers afterwards and report a failure under `prefix`.
 */
export function useConfigChange() {
  const { t } = useTranslation(['settings', 'session']);
  const [busy, setBusy] = useState(false);
  const change = useCallback(
    (prefix: string, action: () => Promise<void>) =>
      runConfigChange(
        {
          setBusy,
          reloadProviders: async () => {
            const client = useSessionStore.getState().agentClient();
            return client ? client.listProviders() : [];
          },
          loadCatalog: () => useSessionStore.getState().loadCatalog(),
          defaultModel: () => useSessionStore.getState().defaultModel,
          setDefaultModel: (model) => useSessionStore.getState().setDefaultModel(model),
          replaced: (old, model) =>
            showSuccessToast(t('session:modelNotice.replaced', { old, model })),
          failed: (kind, error) =>
            showErrorToast(
              `${kind === 'model' ? t('settings:models.model.setFailed') : prefix}: ${errorText(error)}`,
            ),
        },
        action,
      ),
    [t],
  );
  return { busy, change };
}
