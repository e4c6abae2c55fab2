import { Check, Copy } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { errorText } from '../../bridge/channel';
import { cliShimStatus, installCliShim } from '../../bridge/commands';
import { showErrorToast } from '../../stores/toasts';
import { Button } from '../../ui/Button/Button';
import { IconButton } from '../../ui/IconButton/IconButton';
import { copyToClipboard } from './copy';
import { SettingsBlock, SettingsRow } from '../Settings/SettingsBlocks';

export interface ShimStatus {
  binary: string | null;
  shim: string | null;
  installed: boolean;
  occupied: boolean;
  route: 'already-on-path' | 'user-environment' | 'shell-profile' | 'unreachable';
  profile: string | null;
  pathHint: string | null;
}

type Translate = (key: string, options?: Record<string, unknown>) => string;

/** What the terminal command's row says about where the command stands. */
export function shimHint(status: ShimStatus, t: Translate): string {
  if (!status.binary) return t('cli.noBinary');
  if (status.occupied) return t('cli.occupied');
  if (!status.installed) return t('cli.notInstalled');
  switch (status.route) {
    case 'already-on-path':
      return t('cli.readyOnPath');
    case 'shell-profile':
      return t('cli.readyProfile', { profile: status.profile ?? '' });
    case 'user-environment':
      return t('cli.readyUserPath');
    default:
      return t('cli.unreachable');
  }
}

/** The "vyd" command for terminals: whether it is installed and reachable. */
export function CliShimBlock() {
  const { t } = useTranslation('settings');
  const [status, setStatus] = useState<ShimStatus | null>(null);
  const [running, setRunning] = useState(false);

  useEffect(() => {
    cliShimStatus().then(
      (answer) => answer && typeof answer === 'object' && setStatus(answer as ShimStatus),
      () => undefined,
    );
  }, []);

  const install = async () => {
    setRunning(true);
    try {
      const answer = await installCliShim();
      if (answer && typeof answer === 'object') setStatus(answer as ShimStatus);
    } catch (error) {
      showErrorToast(`${t('cli.installFailed')}: ${errorText(error)}`);
    } finally {
      setRunning(false);
    }
  };

  return (
    <SettingsBlock
      title={t('cli.title')}
      // A build without the command must not also say that it came with the app.
      hint={t(status && !status.binary ? 'cli.hintWithoutCommand' : 'cli.hint')}
    >
      <SettingsRow
        title={<code>{status?.shim ?? '~/.local/bin/vyd'}</code>}
        hint={status ? shimHint(status, t) : undefined}
      >
        <Button
          size="sm"
          icon={status?.installed ? <Check /> : undefined}
          disabled={running || !status?.binary || status.occupied}
          onClick={() => void install()}
        >
          {status?.installed ? t('cli.reinstall') : t('cli.install')}
        </Button>
      </SettingsRow>
      {status?.pathHint && (
        <div className="address-line address-line--wide">
          <code>{status.pathHint}</code>
          <IconButton
            size="sm"
            label={t('remote.copy')}
            icon={<Copy />}
            onClick={() => void copyToClipboard(status.pathHint!)}
          />
        </div>
      )}
    </SettingsBlock>
  );
}
