import { useTranslation } from 'react-i18next';
import { gatewayLink } from '../../core/computeFormats';
import { CopyButton } from './CopyButton';

export function AddressLine({ address, token }: { address: string | null; token: string }) {
  const { t } = useTranslation('settings');
  return (
    <div className="address-line">
      <code>{address ?? '—'}</code>
      {address && <CopyButton value={gatewayLink(address, token)} label={t('remote.copyLink')} />}
    </div>
  );
}
