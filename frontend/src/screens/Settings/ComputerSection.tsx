import { Check } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { errorText } from '../../bridge/channel';
import { computerUseStatus, openComputerUsePermissions } from '../../bridge/commands';
import { showErrorToast, showSuccessToast } from '../../stores/toasts';
import { Button } from '../../ui/Button/Button';
import { SettingsBlock, SettingsRow } from './SettingsBlocks';
import { asObject } from '../../core/jsonShape';

interface ComputerUseReport {
  available: boolean;
  reason: string | null;
  accessibility: string;
  screenshots: string;
}

function reportOf(raw: unknown): ComputerUseReport | null {
  const record = asObject(raw);
  if (!record) return null;
  return {
    available: record.available === true,
    reason: typeof record.reason === 'string' && record.reason ? record.reason : null,
    accessibility: typeof record.accessibility === 'string' ? record.accessibility : 'unsupported',
    screenshots: typeof record.screenshots === 'string' ? record.screenshots : 'unsupported',
  };
}

export default function ComputerSection() {
  const { t } = useTranslation('settings');
  const [report, setReport] = useState<ComputerUseReport | null>(null);

  const check = useCallback(async () => {
    try {
      setReport(reportOf(await computerUseStatus()));
    } catch (error) {
      showErrorToast(`${t('computer.title')}: ${errorText(error)}`);
    }
  }, [t]);

  useEffect(() => {
    let current = true;
    void computerUseStatus()
      .then((raw) => current && setReport(reportOf(raw)))
      .catch((error: unknown) => showErrorToast(`${t('computer.title')}: ${errorText(error)}`));
    return () => {
      current = false;
    };
  }, [t]);

  // Permissions are granted in the system's own window; coming back is the moment to look again.
  const waiting =
    !!report && (report.accessibility !== 'granted' || report.screenshots === 'not-granted');
  useEffect(() => {
    if (!waiting) return;
    const onFocus = () => void check();
    window.addEventListener('focus', onFocus);
    return () => window.removeEventListener('focus', onFocus);
  }, [waiting, check]);

  const open = async (permission: string | null) => {
    try {
      await openComputerUsePermissions(permission);
      if (permission) showSuccessToast(t('computer.opened'));
    } catch (error) {
      showErrorToast(`${t('computer.title')}: ${errorText(error)}`);
    }
  };

  const supported = !!report && report.accessibility !== 'unsupported';
  let availability: string;
  if (!report) availability = t('computer.checking');
  else if (report.available) availability = t('computer.ready');
  else availability = report.reason ?? t('computer.notAvailable');

  return (
    <div className="settings-section">
      <SettingsBlock
        title={t('computer.title')}
        hint={t('computer.hint')}
        action={
          <Button size="sm" variant="ghost" onClick={() => void check()}>
            {t('computer.recheck')}
          </Button>
        }
      >
        <SettingsRow title={t('computer.availability')} hint={availability}>
          {supported && (
            <Button size="sm" onClick={() => void open(null)}>
              {t('computer.openSetup')}
            </Button>
          )}
        </SettingsRow>
        {supported && report && (
          <>
            <PermissionRow
              title={t('computer.accessibility')}
              hint={t('computer.accessibilityHint')}
              granted={report.accessibility === 'granted'}
              onGrant={() => void open('accessibility')}
            />
            <PermissionRow
              title={t('computer.screenRecording')}
              hint={t('computer.screenRecordingHint')}
              granted={report.screenshots === 'granted'}
              onGrant={() => void open('screenshots')}
            />
          </>
        )}
      </SettingsBlock>
    </div>
  );
}

function PermissionRow({
  title,
  hint,
  granted,
  onGrant,
}: {
  title: string;
  hint: string;
  granted: boolean;
  onGrant: () => void;
}) {
  const { t } = useTranslation('settings');
  return (
    <SettingsRow title={title} hint={hint}>
      {granted ? (
        <span className="settings-saved">
          <Check size={14} aria-hidden />
          {t('computer.granted')}
        </span>
      ) : (
        <Button size="sm" onClick={onGrant}>
          {t('computer.grant')}
        </Button>
      )}
    </SettingsRow>
  );
}
