// The gateway's token: hidden until revealed, copied, or made anew.
import { Eye, EyeOff, RefreshCw } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { regenerateGatewayToken } from '../../bridge/commands';
import { showSuccessToast } from '../../stores/toasts';
import { IconButton } from '../../ui/IconButton/IconButton';
import { CopyButton } from './CopyButton';

const MAX_BULLETS = 40;
const UNKNOWN_BULLETS = 24;

export function GatewayToken({
  token,
  busy,
  revealed,
  setRevealed,
  change,
}: {
  token: string;
  busy: boolean;
  revealed: boolean;
  setRevealed: (revealed: boolean) => void;
  change: (work: () => Promise<unknown>, after?: () => void) => Promise<void>;
}) {
  const { t } = useTranslation('settings');
  const bullets = '•'.repeat(Math.min(MAX_BULLETS, token.length || UNKNOWN_BULLETS));
  return (
    <div className="token-line">
      <code className="token-line__value" data-hidden={!revealed || undefined}>
        {revealed ? token || '—' : bullets}
      </code>
      <IconButton
        size="sm"
        label={revealed ? t('remote.hideToken') : t('remote.revealToken')}
        icon={revealed ? <EyeOff /> : <Eye />}
        pressed={revealed}
        onClick={() => setRevealed(!revealed)}
      />
      <CopyButton value={token} label={t('remote.copy')} />
      <IconButton
        size="sm"
        label={t('remote.regenerate')}
        icon={<RefreshCw />}
        disabled={busy}
        onClick={() =>
          void change(regenerateGatewayToken, () => showSuccessToast(t('remote.regenerated')))
        }
      />
    </div>
  );
}
