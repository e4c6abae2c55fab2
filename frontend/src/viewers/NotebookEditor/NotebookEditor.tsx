import { Plus } from 'lucide-react';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import type { NotebookRoot } from '../../notebook/source';
import { Button } from '../../ui/Button/Button';
import { NotebookCellSection } from './NotebookCellSection';
import { NotebookHeader } from './NotebookHeader';
import { useNotebookEditor } from './useNotebookEditor';
import './NotebookEditor.css';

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
  const editor = useNotebookEditor(path, root);
  const { session, state, selected, focusRequest } = editor;
  const cells = state.cells;
  return (
    <div className={`notebook${compact ? ' notebook--compact' : ''}`}>
      <NotebookHeader
        path={path}
        root={root}
        state={state}
        interpreter={editor.interpreter}
        jupyter={editor.jupyter}
        compact={compact}
        controls={controls}
        onBack={onBack}
        onClose={onClose}
        onReload={() => void session.load()}
        onRetrySave={() => void session.retrySave()}
        onRetryVersion={() => void session.retryVersion()}
      />
      {state.status === 'loading' && <p className="notebook__message">{t('notebook.loading')}</p>}
      {state.status === 'error' && <p className="notebook__message">{state.error}</p>}
      {state.status === 'loaded' && (
        <div className="notebook__cells">
          {cells.map((cell, at) => (
            <NotebookCellSection
              key={cell.index}
              cell={cell}
              at={at}
              path={path}
              session={session}
              running={state.running}
              selected={selected}
              onSelect={editor.setSelected}
              focusAtEnd={focusRequest.index === cell.index ? focusRequest.serial : 0}
              onKeyDown={editor.commandKeys(cell)}
              onEvaluate={onEvaluate}
            />
          ))}
          <div className="notebook__add">
            <Button
              size="sm"
              variant="ghost"
              icon={<Plus />}
              onClick={() => editor.editCell(session.insert(cells.length))}
            >
              {t('notebook.add')}
            </Button>
          </div>
        </div>
      )}
    </div>
  );
}
