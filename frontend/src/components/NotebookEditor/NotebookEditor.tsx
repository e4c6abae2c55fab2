import {
  ArrowDownToLine,
  ArrowLeft,
  ArrowUpToLine,
  ExternalLink,
  MessageSquarePlus,
  Sparkles,
  NotebookPen,
  Play,
  Plus,
  RefreshCw,
  Square,
  Trash2,
  X,
} from 'lucide-react';
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import type { TFunction } from 'i18next';
import { useStore } from 'zustand';
import {
  jupyterStatus,
  kernelExecute,
  kernelReset,
  openInJupyterLab,
  pythonInterpreter,
  writeWorkspaceFile,
} from '../../bridge/commands';
import { errorText } from '../../bridge/channel';
import { runMode } from '../../bridge/runMode';
import { isKernelLanguage, type KernelReply, type NotebookCell } from '../../notebook/format';
import { createNotebookSession } from '../../notebook/session';
import { useUnsavedTextCheck } from '../../hooks/unsavedText';
import { conversationFolder, readNotebookText, type NotebookRoot } from '../../notebook/source';
import { usePreferencesStore } from '../../stores/preferences';
import { useSessionStore } from '../../stores/session';
import { useToastStore } from '../../stores/toasts';
import { Button } from '../Button/Button';
import { IconButton } from '../IconButton/IconButton';
import { Tooltip } from '../Tooltip/Tooltip';
import { CellEditor } from './CellEditor';
import './NotebookEditor.css';

const toast = (tone: 'success' | 'error', text: string) => useToastStore.getState()[tone](text);

function sessionFor(path: string, root: NotebookRoot, t: TFunction<'session'>) {
  return createNotebookSession(
    {
      read: () => readNotebookText(path, root, conversationFolder(useSessionStore.getState())),
      write: (text) => writeWorkspaceFile(path, text, root),
      execute: async (code, language) => {
        if (!runMode.desktopApp) return null;
        return (await kernelExecute(code, language, path, root)) as KernelReply | null;
      },
      reset: (language) => kernelReset(language, path, root),
      saveFailed: (error) => toast('error', t('notebook.saveFailed', { error })),
    },
    {
      readFailed: t('notebook.readFailed'),
      interrupted: t('notebook.interrupted'),
      needsDesktop: t('notebook.needsDesktop'),
      kernelError: (error) => t('notebook.kernelError', { error }),
    },
  );
}

interface Interpreter {
  resolved?: string;
  source?: string;
  error?: string;
}

/** A notebook: its cells, their outputs, and running them in the notebook's kernel. */
export function NotebookEditor({
  path,
  root,
  onBack,
  onClose,
  controls,
  compact,
  onEvaluate,
}: {
  path: string;
  root: NotebookRoot;
  onBack?: () => void;
  onClose?: () => void;
  controls?: ReactNode;
  compact?: boolean;
  /** Hands a Python cell's code to the conversation beside it, for the agent to run. */
  onEvaluate?: (code: string) => void;
}) {
  const { t } = useTranslation('session');
  const session = useMemo(
    () => sessionFor(path, root, t),
    // A change of interface language needs no new session.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [path, root],
  );
  const state = useStore(session.store);
  const [interpreter, setInterpreter] = useState<Interpreter | null>(null);
  const [jupyter, setJupyter] = useState(false);
  const [selected, setSelected] = useState<{ index: number; mode: 'edit' | 'command' } | null>(
    null,
  );
  const [focusRequest, setFocusRequest] = useState({ index: 0, serial: 0 });

  useEffect(() => {
    void session.load();
    session.watch();
    return () => session.dispose();
  }, [session]);
  useUnsavedTextCheck(() => session.wouldLoseText());

  useEffect(() => {
    if (state.status !== 'loaded' || state.language !== 'python' || interpreter) return;
    void pythonInterpreter().then((answer) => setInterpreter((answer as Interpreter) ?? {}));
  }, [state.status, state.language, interpreter]);

  useEffect(() => {
    if (!runMode.desktopApp) return;
    void jupyterStatus()
      .then((answer) => setJupyter((answer as { installed?: unknown } | null)?.installed === true))
      .catch(() => undefined);
  }, []);

  const cells = state.cells;
  const position = (index: number) => cells.findIndex((cell) => cell.index === index);
  const editCell = (index: number) => {
    setSelected({ index, mode: 'edit' });
    setFocusRequest((request) => ({ index, serial: request.serial + 1 }));
  };
  const commandKeys = (cell: NotebookCell) => (event: React.KeyboardEvent) => {
    if (event.target !== event.currentTarget) return;
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    const at = position(cell.index);
    const select = (next: NotebookCell | undefined) => {
      if (!next) return;
      setSelected({ index: next.index, mode: 'command' });
      document.getElementById(`notebook-cell-${path}-${next.index}`)?.focus();
    };
    switch (event.key) {
      case 'Enter':
        editCell(cell.index);
        break;
      case 'a':
        select({ index: session.insert(at) } as NotebookCell);
        break;
      case 'b':
        select({ index: session.insert(at + 1) } as NotebookCell);
        break;
      case 'ArrowUp':
      case 'k':
        select(cells[at - 1]);
        break;
      case 'ArrowDown':
      case 'j':
        select(cells[at + 1]);
        break;
      default:
        return;
    }
    event.preventDefault();
  };

  const openJupyter = () =>
    void openInJupyterLab(root === 'base' ? '' : path).then(
      (opened) =>
        toast('success', opened ? t('notebook.jupyterOpening') : t('notebook.jupyterSetup')),
      (error: unknown) => toast('error', t('notebook.jupyterFailed', { error: errorText(error) })),
    );

  const languageName = state.language === 'r' ? 'R' : 'Python';
  return (
    <div className={`notebook${compact ? ' notebook--compact' : ''}`}>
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
        {state.language === 'python' && interpreter && (
          <InterpreterLabel interpreter={interpreter} />
        )}
        <span className="notebook__state" data-saved={state.saved || undefined}>
          {state.saved ? t('notebook.saved') : t('notebook.unsaved')}
        </span>
        <span className="notebook__spacer" />
        {runMode.desktopApp && jupyter && (
          <IconButton
            size="sm"
            label={t('notebook.openJupyter')}
            icon={<ExternalLink />}
            onClick={openJupyter}
          />
        )}
        <IconButton
          size="sm"
          label={t('notebook.reload')}
          icon={<RefreshCw />}
          onClick={() => void session.load()}
        />
        {controls}
        {onClose && (
          <IconButton size="sm" label={t('notebook.close')} icon={<X />} onClick={onClose} />
        )}
      </header>
      {state.status === 'loading' && <p className="notebook__message">{t('notebook.loading')}</p>}
      {state.status === 'error' && <p className="notebook__message">{state.error}</p>}
      {state.status === 'loaded' && (
        <div className="notebook__cells">
          {cells.map((cell, at) => {
            const kernel = isKernelLanguage(cell.language);
            const running = state.running === cell.index;
            const isSelected = selected?.index === cell.index;
            return (
              <section
                key={cell.index}
                id={`notebook-cell-${path}-${cell.index}`}
                className="notebook-cell"
                data-muted={!kernel || undefined}
                data-command={(isSelected && selected.mode === 'command') || undefined}
                tabIndex={-1}
                onKeyDown={commandKeys(cell)}
              >
                <div className="notebook-cell__gutter">
                  {kernel && (
                    <Tooltip label={t('notebook.countHint')}>
                      <span className="notebook-cell__count">
                        [{running ? '*' : (cell.count ?? ' ')}]
                      </span>
                    </Tooltip>
                  )}
                </div>
                <div className="notebook-cell__main">
                  <div className="notebook-cell__tools">
                    <span className="notebook-cell__language">{cell.language}</span>
                    {running ? (
                      <Tooltip label={t('notebook.stopHint')}>
                        <Button
                          size="sm"
                          variant="secondary"
                          icon={<Square />}
                          className="notebook-cell__stop"
                          onClick={() => session.stop()}
                        >
                          {t('notebook.stop')}
                        </Button>
                      </Tooltip>
                    ) : (
                      <span className="notebook-cell__hover">
                        {kernel && (
                          <IconButton
                            size="sm"
                            label={t('notebook.run')}
                            icon={<Play />}
                            disabled={state.running !== null}
                            onClick={() => void session.run(cell.index)}
                          />
                        )}
                        {onEvaluate && cell.language === 'python' && (
                          <IconButton
                            size="sm"
                            label={t('notebook.evaluate')}
                            icon={<Sparkles />}
                            disabled={cell.code.trim() === ''}
                            onClick={() => onEvaluate(cell.code)}
                          />
                        )}
                        <IconButton
                          size="sm"
                          label={t('notebook.ask')}
                          icon={<MessageSquarePlus />}
                          onClick={() => askAgent(cell, at + 1, path, t)}
                        />
                        <IconButton
                          size="sm"
                          label={t('notebook.insertAbove')}
                          icon={<ArrowUpToLine />}
                          onClick={() => session.insert(at)}
                        />
                        <IconButton
                          size="sm"
                          label={t('notebook.insertBelow')}
                          icon={<ArrowDownToLine />}
                          onClick={() => session.insert(at + 1)}
                        />
                        <IconButton
                          size="sm"
                          label={t('notebook.delete')}
                          icon={<Trash2 />}
                          onClick={() => {
                            session.remove(cell.index);
                            const next = session.store.getState().cells;
                            const took = next[Math.min(at, next.length - 1)];
                            setSelected(took ? { index: took.index, mode: 'command' } : null);
                          }}
                        />
                      </span>
                    )}
                  </div>
                  <CellEditor
                    code={cell.code}
                    language={cell.language}
                    label={t('notebook.cellLabel', { n: at + 1 })}
                    focusAtEnd={focusRequest.index === cell.index ? focusRequest.serial : 0}
                    onChange={(code) => session.edit(cell.index, code)}
                    keys={{
                      run: () => {
                        if (kernel && state.running === null) void session.run(cell.index);
                      },
                      commandMode: () => {
                        setSelected({ index: cell.index, mode: 'command' });
                        document.getElementById(`notebook-cell-${path}-${cell.index}`)?.focus();
                      },
                      focused: () => setSelected({ index: cell.index, mode: 'edit' }),
                    }}
                  />
                  {cell.output !== undefined && (
                    <pre className="notebook-cell__output">{cell.output}</pre>
                  )}
                  {cell.image && (
                    <img
                      className="notebook-cell__image"
                      src={`data:image/png;base64,${cell.image}`}
                      alt={t('notebook.figure', { index: cell.index })}
                    />
                  )}
                </div>
              </section>
            );
          })}
          <div className="notebook__add">
            <Button
              size="sm"
              variant="ghost"
              icon={<Plus />}
              onClick={() => editCell(session.insert(cells.length))}
            >
              {t('notebook.add')}
            </Button>
          </div>
        </div>
      )}
    </div>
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

function askAgent(
  cell: NotebookCell,
  position: number,
  path: string,
  t: (key: string, options?: Record<string, unknown>) => string,
) {
  const fence = isKernelLanguage(cell.language) ? cell.language : '';
  const parts = [
    t('notebook.askHead', { n: position, file: path }),
    '```' + fence + '\n' + cell.code + '\n```',
  ];
  if (cell.output) parts.push(t('notebook.askPrinted') + '\n```\n' + cell.output + '\n```');
  const draft = parts.join('\n\n');
  usePreferencesStore.getState().setComposerDraft(draft);
  toast('success', t('notebook.askAdded'));
}
