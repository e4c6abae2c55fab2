import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { errorText } from '../../bridge/channel';
import { pythonInterpreter, setPythonPath } from '../../bridge/commands';
import { useConnectorSetupStore } from '../../stores/connectorSetup';
import { showErrorToast, showSuccessToast } from '../../stores/toasts';
import { Button } from '../../ui/Button/Button';
import { SettingsBlock } from './SettingsBlocks';
import { StatusDot } from './StatusDot';
import { asObject } from '../../core/jsonShape';

interface InterpreterReport {
  configured: string | null;
  resolved: string | null;
  source: string | null;
  error: string | null;
}

function interpreterReport(raw: unknown): InterpreterReport | null {
  const record = asObject(raw);
  if (!record) return null;
  const text = (value: unknown) => (typeof value === 'string' && value ? value : null);
  return {
    configured: text(record.configured),
    resolved: text(record.resolved),
    source: text(record.source),
    error: text(record.error),
  };
}

const SOURCE_CHIPS: Record<string, string> = {
  manual: 'python.manual',
  'jupyter-env': 'python.managed',
};

export function PythonKernelBlock() {
  const { t } = useTranslation('settings');
  const generation = useConnectorSetupStore((state) => state.generation);
  const [report, setReport] = useState<InterpreterReport | null>(null);
  const [path, setPath] = useState('');
  const [busy, setBusy] = useState(false);

  const [asked, setAsked] = useState(0);
  useEffect(() => {
    let current = true;
    void pythonInterpreter()
      .then((raw) => current && setReport(interpreterReport(raw)))
      .catch(() => undefined);
    return () => {
      current = false;
    };
  }, [generation, asked]);

  const apply = async (chosen: string) => {
    setBusy(true);
    try {
      await setPythonPath(chosen);
      setPath('');
      showSuccessToast(chosen ? t('python.set') : t('python.cleared'));
      setAsked((count) => count + 1);
    } catch (error) {
      showErrorToast(`${t('python.failed')}: ${errorText(error)}`);
    } finally {
      setBusy(false);
    }
  };

  let state;
  if (!report) state = <span className="settings-muted">{t('python.checking')}</span>;
  else if (report.resolved)
    state = (
      <>
        <StatusDot tone="ok" />
        <span className="settings-path">{report.resolved}</span>
        <span className="settings-chip">
          {t(SOURCE_CHIPS[report.source ?? ''] ?? 'python.detected')}
        </span>
      </>
    );
  else
    state = (
      <>
        <StatusDot tone="error" />
        <span>{report.error}</span>
      </>
    );

  return (
    <SettingsBlock title={t('python.title')} hint={t('python.hint')}>
      <div className="settings-subrow settings-inline" data-testid="python-report">
        {state}
      </div>
      <div className="settings-subrow">
        <input
          className="settings-input settings-mono settings-grow"
          aria-label={t('python.pathLabel')}
          placeholder={report?.configured ?? t('python.placeholder')}
          value={path}
          spellCheck={false}
          onChange={(event) => setPath(event.target.value)}
        />
        <Button size="sm" disabled={busy || !path.trim()} onClick={() => void apply(path.trim())}>
          {t('python.use')}
        </Button>
        {report?.configured && (
          <Button size="sm" variant="ghost" disabled={busy} onClick={() => void apply('')}>
            {t('python.clear')}
          </Button>
        )}
      </div>
    </SettingsBlock>
  );
}
