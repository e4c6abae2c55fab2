import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { errorText } from '../../bridge/channel';
import { acpServerScript, gatewayStatus, setGatewayConfig } from '../../bridge/commands';
import { readPort } from '../../core/computeFormats';
import { confirmAction } from '../../stores/confirm';
import { showErrorToast } from '../../stores/toasts';
import { readGatewayStatus, type GatewayStatus } from './gatewayAnswer';

/** The gateway's status as last read or answered, and the changes the settings make to it. */
export function useGatewaySettings() {
  const { t } = useTranslation('settings');
  const [status, setStatus] = useState<GatewayStatus>(() => readGatewayStatus(null));
  const [script, setScript] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [revealed, setRevealed] = useState(false);
  const [portText, setPortText] = useState('');
  const running = useRef(false);

  const reload = async () => setStatus(readGatewayStatus(await gatewayStatus()));

  useEffect(() => {
    gatewayStatus().then(
      (answer) => setStatus(readGatewayStatus(answer)),
      () => undefined,
    );
    acpServerScript().then(
      (path) => setScript(typeof path === 'string' && path ? path : null),
      () => undefined,
    );
  }, []);

  /** One change at a time; its answer, or a fresh read, is the status shown. */
  const change = async (work: () => Promise<unknown>, after?: () => void) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    try {
      const answer = await work();
      if (answer && typeof answer === 'object') setStatus(readGatewayStatus(answer));
      else await reload();
      after?.();
    } catch (error) {
      showErrorToast(`${t('remote.changeFailed')}: ${errorText(error)}`);
    } finally {
      running.current = false;
      setBusy(false);
    }
  };

  const configure = (
    fields: Partial<Pick<GatewayStatus, 'enabled' | 'lan' | 'mode' | 'configuredPort'>>,
  ) => {
    const next = { ...status, ...fields };
    return change(() => setGatewayConfig(next.enabled, next.lan, next.mode, next.configuredPort));
  };

  const chooseLan = async (lan: boolean) => {
    if (lan === status.lan) return;
    const consent =
      !lan ||
      (await confirmAction({
        title: t('remote.localNetwork'),
        body: t('remote.lanConfirm'),
        confirmLabel: t('remote.continue'),
        tone: 'danger',
      }));
    if (!consent) return;
    await configure({ enabled: true, lan });
  };

  const applyPort = () => {
    const read = readPort(portText);
    if ('invalid' in read) {
      showErrorToast(t('remote.portInvalid'));
      return;
    }
    void change(
      () => setGatewayConfig(true, status.lan, status.mode, read.port),
      () => setPortText(''),
    );
  };

  return {
    status,
    script,
    busy,
    revealed,
    setRevealed,
    portText,
    setPortText,
    change,
    configure,
    chooseLan,
    applyPort,
  };
}
