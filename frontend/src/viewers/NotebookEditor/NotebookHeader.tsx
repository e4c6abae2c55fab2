import { ArrowLeft, ExternalLink, NotebookPen, RefreshCw, X } from 'lucide-react';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { openInJupyterLab } from '../../bridge/commands';
import { errorText } from '../../bridge/channel';
import { runMode } from '../../bridge/runMode';
import type { NotebookState } from '../../notebook/session';
import type { NotebookRoot } from '../../notebook/source';
import { Button } from '../../ui/Button/Button';
import { IconButton } from '../../ui/IconButton/IconButton';
import { Tooltip } from '../../ui/Tooltip/Tooltip';
import { toast } from '../../stores/notebookToast';
import type { Interpreter } from './useNotebookEditor';

/** The notebook's bar: its file, language and interpreter, whether it is saved, and its actions. */
export function NotebookHeader({
  path,
  root,
  state,
  interpreter,
  jupyter,
  compact,
  controls,
  onBack,
  onClose,
  onReload,
  onRetrySave,
  onRetryVersion,
}: {
  path: string;
  root: NotebookRoot;
  state: NotebookState;
  interpreter: Interpreter | null;
  jupyter: boolean;
  compact?: boolean;
  controls?: ReactNode;
  onBack?: () => void;
  onClose?: () => void;
  onReload: () => void;
  onRetrySave?: () => void;
  onRetryVersion?: () => void;
}) {
  const { t } = useTranslation('session');
  const openJupyter = () =>
    void openInJupyterLab(root === 'base' ? '' : path).then(
      (opened) =>
        toast('success', opened ? t('notebook.jupyterOpening') : t('notebook.jupyterSetup')),
      (error: unknown) => toast('error', t('notebook.jupyterFailed', { error: errorText(error) })),
    );

  const languageName = state.language === 'r' ? 'R' : 'Python';
  return (
    <header className="notebook__header">
      {onBack && (
        <IconButton size="sm" label={t('notebook.back')} icon={<ArrowLeft />} onClick={onBack} />
      )}
      {!compact && (
        <>
          <NotebookPen className="notebook__icon" />
          <span className="notebook__path">{path}</span>
        </>
      )}
      <span className="notebook__badge">{languageName}</span>
      {state.language === 'python' && interpreter && <InterpreterLabel interpreter={interpreter} />}
      {!state.saved && state.saveError !== null ? (
        <StateFailure
          text={t('notebook.notSaved', { error: state.saveError })}
          onRetry={onRetrySave}
        />
      ) : state.saved && state.versionError !== null ? (
        <StateFailure
          text={t('notebook.versionFailed', { error: state.versionError })}
          onRetry={onRetryVersion}
        />
      ) : (
        <span className="notebook__state" data-saved={state.saved || undefined}>
          {state.saved ? t('notebook.saved') : t('notebook.unsaved')}
        </span>
      )}
      <span className="notebook__spacer" />
      {runMode.desktopApp && jupyter && (
        <IconButton
          size="sm"
          label={t('notebook.openJupyter')}
          icon={<ExternalLink />}
          onClick={openJupyter}
        />
      )}
      <IconButton size="sm" label={t('notebook.reload')} icon={<RefreshCw />} onClick={onReload} />
      {controls}
      {onClose && (
        <IconButton size="sm" label={t('notebook.close')} icon={<X />} onClick={onClose} />
      )}
    </header>
  );
}

function InterpreterLabel({ interpreter }: { interpreter: Interpreter }) {
  const { t } = useTranslation('session');
  const suffix = t('notebook.interpreterSuffix');
  if (interpreter.resolved) {
    const name = interpreter.resolved.split(/[\\/]/).pop() ?? interpreter.resolved;
    return (
      <Tooltip label={`${interpreter.resolved} (${interpreter.source ?? ''})${suffix}`}>
        <span className="notebook__interpreter">{name}</span>
      </Tooltip>
    );
  }
  return (
    <Tooltip label={`${interpreter.error || t('notebook.noPythonFound')}${suffix}`}>
      <span className="notebook__interpreter" data-error>
        {t('notebook.noPython')}
      </span>
    </Tooltip>
  );
}

/** What the last save or its version could not do, and a second try. */
function StateFailure({ text, onRetry }: { text: string; onRetry: (() => void) | undefined }) {
  const { t } = useTranslation('session');
  return (
    <span className="notebook__state notebook__state--failed" role="alert">
      {text}
      {onRetry && (
        <Button size="sm" variant="secondary" onClick={onRetry}>
          {t('common:actions.retry')}
        </Button>
      )}
    </span>
  );
}
