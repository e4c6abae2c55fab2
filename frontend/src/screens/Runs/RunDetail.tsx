import { Check, Copy, FileText, FlaskConical, MessageSquare } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { errorText } from '../../bridge/channel';
import { openPath, readRunLog } from '../../bridge/commands';
import { runMode } from '../../bridge/runMode';
import { sizeText } from '../../core/filesBrowsing';
import {
  isRemoteSurface,
  reproducePrompt,
  type RunFile,
  type RunRow,
} from '../../core/reproducePrompts';
import { useNarrowLayout } from '../../hooks/useNarrowLayout';
import { usePreferencesStore } from '../../stores/preferences';
import { showErrorToast } from '../../stores/toasts';
import { Button } from '../../ui/Button/Button';
import { openConversation } from '../../stores/sessionActions';
import { Tooltip } from '../../ui/Tooltip/Tooltip';
import { envLine } from '../../components/HistoryPanel/HistoryPanel';

const COPIED_MS = 1500;

function hardwareText(run: RunRow): string {
  const hardware = run.env?.hardware;
  if (!hardware) return '';
  if (hardware.gpu?.length) return hardware.gpu.join(', ');
  return [hardware.cpu, hardware.accelerator].filter(Boolean).join(' · ');
}

export function RunDetail({
  run,
  logOpen,
  onLog,
}: {
  run: RunRow;
  logOpen: boolean;
  onLog: () => void;
}) {
  const { t } = useTranslation('runs');
  const navigate = useNavigate();
  const narrow = useNarrowLayout();
  const [copied, setCopied] = useState(false);
  const env = envLine(run.env);
  const hardware = hardwareText(run);

  const reproduce = () => {
    usePreferencesStore.getState().setComposerDraft(reproducePrompt(run));
    void navigate(run.sessionId ? `/live/${run.sessionId}` : '/live');
  };
  const copy = () => {
    void navigator.clipboard
      ?.writeText(run.command)
      .then(() => {
        setCopied(true);
        setTimeout(() => setCopied(false), COPIED_MS);
      })
      .catch((error: unknown) => showErrorToast(errorText(error)));
  };
  const where = run.surface === 'hpc' ? t('detail.hpc') : (run.surface ?? '');

  return (
    <div className="runs-list__detail">
      <div className="runs-list__chips">
        {env && <span className="runs-list__tag">{env}</span>}
        {hardware && (
          <Tooltip label={t('detail.hardwareTitle')}>
            <span className="runs-list__tag">{hardware}</span>
          </Tooltip>
        )}
        {run.env?.packages && (
          <span className="runs-list__tag">
            {t('detail.packageCount', { count: run.env.packages.count })}
          </span>
        )}
        {run.remoteHardware && (
          <Tooltip label={t('detail.remoteHardwareTitle')}>
            <span className="runs-list__tag">{run.remoteHardware}</span>
          </Tooltip>
        )}
        {run.host && (
          <Tooltip label={t('detail.hostTitle')}>
            <span className="runs-list__tag">
              {run.host}
              {run.jobId ? ` · ${t('detail.job')} ${run.jobId}` : ''}
            </span>
          </Tooltip>
        )}
      </div>
      <div className="runs-list__actions">
        <Tooltip label={t('detail.reproduceTitle')}>
          <Button size="sm" variant="primary" icon={<FlaskConical />} onClick={reproduce}>
            {t('detail.reproduce')}
          </Button>
        </Tooltip>
        {run.logHash && (
          <Tooltip label={t('detail.logTitle')}>
            <Button size="sm" icon={<FileText />} aria-pressed={logOpen} onClick={onLog}>
              {t('detail.log')}
            </Button>
          </Tooltip>
        )}
        {run.sessionId && (
          <Tooltip label={t('detail.openConversationTitle')}>
            <Button
              size="sm"
              icon={<MessageSquare />}
              onClick={() =>
                openConversation((to) => void navigate(to), run.sessionId!, {
                  wide: !narrow && !runMode.browserMode,
                })
              }
            >
              {t('detail.openConversation')}
            </Button>
          </Tooltip>
        )}
        <Tooltip label={t('detail.copyTitle')}>
          <Button size="sm" variant="ghost" icon={copied ? <Check /> : <Copy />} onClick={copy}>
            {copied ? t('detail.copied') : t('detail.copy')}
          </Button>
        </Tooltip>
      </div>
      <FileList title={t('detail.code')} files={run.code} opens={false} />
      <FileList title={t('detail.inputs')} files={run.inputs} opens />
      <FileList title={t('detail.outputs')} files={run.outputs} opens />
      {isRemoteSurface(run.surface) && run.outputs.length === 0 && (
        <p className="runs-list__note">{t('detail.offMachine', { surface: where })}</p>
      )}
      {logOpen && run.logHash && <RunLog hash={run.logHash} />}
    </div>
  );
}

function FileList({ title, files, opens }: { title: string; files: RunFile[]; opens: boolean }) {
  const { t } = useTranslation('runs');
  if (files.length === 0) return null;
  return (
    <div className="runs-list__files">
      <h4>{title}</h4>
      <ul>
        {files.map((file) => (
          <li key={file.path}>
            {opens ? (
              <Tooltip label={t('detail.openFileTitle')}>
                <button
                  type="button"
                  className="runs-list__file"
                  onClick={() =>
                    void openPath(file.path, 'workspace').catch((error: unknown) =>
                      showErrorToast(errorText(error)),
                    )
                  }
                >
                  {file.path}
                </button>
              </Tooltip>
            ) : (
              <span className="runs-list__file">{file.path}</span>
            )}
            {file.size !== undefined && (
              <span className="runs-list__size">{sizeText(file.size)}</span>
            )}
          </li>
        ))}
      </ul>
    </div>
  );
}

function RunLog({ hash }: { hash: string }) {
  const { t } = useTranslation('runs');
  const [text, setText] = useState<{ hash: string; value: string } | null>(null);
  useEffect(() => {
    let current = true;
    void readRunLog(hash).then((answer) => {
      if (current) setText({ hash, value: typeof answer === 'string' ? answer : '' });
    });
    return () => {
      current = false;
    };
  }, [hash]);
  const shown = text?.hash === hash ? text.value : null;
  return (
    <div className="runs-list__log">
      <div className="runs-list__log-head">{t('detail.logHeading')}</div>
      <pre>{shown === null ? t('detail.loadingLog') : shown || t('detail.logUnavailable')}</pre>
    </div>
  );
}
