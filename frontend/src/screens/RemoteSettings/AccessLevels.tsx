import { useTranslation } from 'react-i18next';
import type { GatewayStatus } from './gatewayAnswer';

/** Full access or read-only, for what reaches this desktop through the gateway. */
export function AccessLevels({
  mode: current,
  busy,
  onChoose,
}: {
  mode: GatewayStatus['mode'];
  busy: boolean;
  onChoose: (mode: GatewayStatus['mode']) => void;
}) {
  const { t } = useTranslation('settings');
  return (
    <div className="access-levels" role="radiogroup" aria-label={t('remote.accessLevel')}>
      {(['full', 'read-only'] as const).map((mode) => (
        <button
          key={mode}
          type="button"
          role="radio"
          aria-checked={current === mode}
          disabled={busy}
          className="access-level"
          onClick={() => mode !== current && onChoose(mode)}
        >
          <span className="access-level__name">
            {mode === 'full' ? t('remote.fullAccess') : t('remote.readOnly')}
          </span>
          <span className="access-level__hint">
            {mode === 'full' ? t('remote.fullAccessHint') : t('remote.readOnlyHint')}
          </span>
        </button>
      ))}
    </div>
  );
}
