import {
  ArrowDownToLine,
  ArrowUpToLine,
  MessageSquarePlus,
  Play,
  Sparkles,
  Square,
  Trash2,
} from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { isKernelLanguage, type NotebookCell } from '../../notebook/format';
import type { NotebookSession } from '../../notebook/session';
import { usePreferencesStore } from '../../stores/preferences';
import { Button } from '../../ui/Button/Button';
import { IconButton } from '../../ui/IconButton/IconButton';
import { Tooltip } from '../../ui/Tooltip/Tooltip';
import { CellEditor } from './CellEditor';
import { ErrorBoundary } from '../../ui/ErrorBoundary/ErrorBoundary';
import { toast } from '../../stores/notebookToast';
import type { CellSelection } from './useNotebookEditor';

/**
 * One cell: its count, its tools, its code and what running it printed or drew. A cell that fails
 * to draw shows its code and outputs as written, and the other cells go on.
 */
export function NotebookCellSection(props: Parameters<typeof CellSection>[0]) {
  const { cell } = props;
  return (
    <ErrorBoundary
      kind="viewer"
      raw={[cell.code, cell.output, cell.error].filter(Boolean).join('\n\n')}
      resetKey={cell}
    >
      <CellSection {...props} />
    </ErrorBoundary>
  );
}

function CellSection({
  cell,
  at,
  path,
  session,
  running,
  selected,
  onSelect,
  focusAtEnd,
  onKeyDown,
  onEvaluate,
}: {
  cell: NotebookCell;
  /** The cell's place in the notebook, from 0. */
  at: number;
  path: string;
  session: NotebookSession;
  /** The index of the cell running, if any. */
  running: number | null;
  selected: CellSelection | null;
  onSelect: (selection: CellSelection | null) => void;
  focusAtEnd: number;
  onKeyDown: (event: React.KeyboardEvent) => void;
  onEvaluate?: (code: string) => void;
}) {
  const { t } = useTranslation('session');
  const kernel = isKernelLanguage(cell.language);
  const isRunning = running === cell.index;
  const isSelected = selected?.index === cell.index;
  return (
    <section
      id={`notebook-cell-${path}-${cell.index}`}
      className="notebook-cell"
      data-muted={!kernel || undefined}
      data-command={(isSelected && selected.mode === 'command') || undefined}
      tabIndex={-1}
      onKeyDown={onKeyDown}
    >
      <div className="notebook-cell__gutter">
        {kernel && (
          <Tooltip label={t('notebook.countHint')}>
            <span className="notebook-cell__count">[{isRunning ? '*' : (cell.count ?? ' ')}]</span>
          </Tooltip>
        )}
      </div>
      <div className="notebook-cell__main">
        <div className="notebook-cell__tools">
          <span className="notebook-cell__language">{cell.language}</span>
          {isRunning ? (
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
                  disabled={running !== null}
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
                  onSelect(took ? { index: took.index, mode: 'command' } : null);
                }}
              />
            </span>
          )}
        </div>
        <CellEditor
          code={cell.code}
          language={cell.language}
          label={t('notebook.cellLabel', { n: at + 1 })}
          focusAtEnd={focusAtEnd}
          onChange={(code) => session.edit(cell.index, code)}
          keys={{
            run: () => {
              if (kernel && running === null) void session.run(cell.index);
            },
            commandMode: () => {
              onSelect({ index: cell.index, mode: 'command' });
              document.getElementById(`notebook-cell-${path}-${cell.index}`)?.focus();
            },
            focused: () => onSelect({ index: cell.index, mode: 'edit' }),
          }}
        />
        {cell.output !== undefined && <pre className="notebook-cell__output">{cell.output}</pre>}
        {cell.error !== undefined && (
          <pre className="notebook-cell__output notebook-cell__output--error" role="alert">
            {cell.error}
          </pre>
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
  if (cell.error) parts.push(t('notebook.askFailed') + '\n```\n' + cell.error + '\n```');
  const draft = parts.join('\n\n');
  usePreferencesStore.getState().setComposerDraft(draft);
  toast('success', t('notebook.askAdded'));
}
