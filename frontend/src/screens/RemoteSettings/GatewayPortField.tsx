// The gateway's port: a field, its apply button, and going back to the default port.
import { RotateCcw } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { Button } from '../../ui/Button/Button';
import { IconButton } from '../../ui/IconButton/IconButton';
import type { GatewayStatus } from './gatewayAnswer';

const DEFAULT_PORT = 4098;

export function GatewayPortField({
  status,
  busy,
  portText,
  setPortText,
  applyPort,
  configure,
}: {
  status: GatewayStatus;
  busy: boolean;
  portText: string;
  setPortText: (text: string) => void;
  applyPort: () => void;
  configure: (fields: { configuredPort: null }) => Promise<void>;
}) {
  const { t } = useTranslation('settings');
  return (
    <form
      className="port-field"
      // The field's own rules and message apply, not the browser's.
      noValidate
      onSubmit={(event) => {
        event.preventDefault();
        if (portText.trim() !== '' && !busy) applyPort();
      }}
    >
      <input
        type="number"
        min={1}
        max={65535}
        aria-label={t('remote.port')}
        placeholder={String(status.port ?? DEFAULT_PORT)}
        value={portText}
        onChange={(event) => setPortText(event.target.value)}
      />
      <Button type="submit" size="sm" disabled={busy || portText.trim() === ''}>
        {t('remote.apply')}
      </Button>
      {status.configuredPort !== null && (
        <IconButton
          size="sm"
          label={t('remote.resetPort')}
          icon={<RotateCcw />}
          disabled={busy}
          onClick={() => void configure({ configuredPort: null })}
        />
      )}
    </form>
  );
}
