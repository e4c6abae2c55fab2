// A conversation's thread: turns of the user's messages, the agent's answers and the work in
// between, with the cards for findings, artifacts and notices.
import {
  AlertTriangle,
  BarChart3,
  Box,
  Check,
  ChevronRight,
  Copy,
  Database,
  FileCode2,
  FileText,
  NotebookPen,
  Pencil,
  RotateCcw,
  Table2,
  ThumbsDown,
  ThumbsUp,
  X,
} from 'lucide-react';
import { memo, useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { resolveArtifact } from '../../bridge/commands';
import { runMode } from '../../bridge/runMode';
import { copyText } from '../../bridge/shell';
import { ANSWER_FEEDBACK_PREFIX, pageStorage, readKey, writeKey } from '../../core/storageKeys';
import { formatDate } from '../../i18n/format';
import { showErrorToast } from '../../stores/toasts';
import { Button } from '../Button/Button';
import { Dialog } from '../Dialog/Dialog';
import { IconButton } from '../IconButton/IconButton';
import { MarkdownView } from '../MarkdownView/LazyMarkdownView';
import { Tooltip } from '../Tooltip/Tooltip';
import { TurnMetaLine } from '../TurnMeta/TurnMetaLine';
import { formatDuration } from './formatting';
import { InlineArtifact, isInlineArtifact, isNotebook } from './InlineArtifact';
import { turnFinished, uncheckedCitations } from './literatureCheck';
import { pathMentions } from '../../core/markdownText';
import {
  drawItems,
  prepareBlocks,
  segmentSpan,
  splitTurns,
  type ArtifactRef,
  type Finding,
  type Placed,
  type Segment,
  type Turn,
  type ViewAgent,
  type ViewBlock,
  type ViewToolCall,
} from './threadModel';
import { ToolGroup, WaitingCall } from './ToolCalls';
import { useDrawnFrom } from './useDrawnFrom';
import { useThrottled } from './useThrottled';
import './ConversationThread.css';

export interface ThreadHandlers {
  onArtifactOpen?: (artifact: ArtifactRef) => void;
  onEditMessage?: (messageID: string, text: string) => void;
  onRevertMessage?: (messageID: string, text: string) => void;
  onOpenSubagent?: (childSessionId: string) => void;
  onStallAction?: (key: string, action: 'keep-waiting' | 'stop') => void;
  onRetryHistory?: () => void;
  onRecheckReview?: (open: Finding[]) => void;
}

export interface ConversationThreadProps {
  blocks: readonly ViewBlock[];
  handlers?: ThreadHandlers;
  workspaceDirectory?: string | null;
  contextLimit?: number;
  /** A background review is queued or running: re-checking must wait. */
  reviewBusy?: boolean;
}

const STREAM_RENDER_MS = 90;
const COPIED_MS = 1500;

function CopyButton({ text, label }: { text: string; label: string }) {
  const { t } = useTranslation('session');
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), COPIED_MS);
    return () => clearTimeout(timer);
  }, [copied]);
  return (
    <IconButton
      size="sm"
      label={label}
      icon={copied ? <Check /> : <Copy />}
      onClick={() =>
        void copyText(text).then(
          () => setCopied(true),
          () => showErrorToast(t('message.copyFailed')),
        )
      }
    />
  );
}

function ConfirmRollback({
  open,
  action,
  onCancel,
  onConfirm,
  title,
  body,
}: {
  open: boolean;
  action: string;
  onCancel: () => void;
  onConfirm: () => void;
  title: string;
  body: string;
}) {
  const { t } = useTranslation(['session', 'common']);
  return (
    <Dialog
      open={open}
      onOpenChange={(next) => !next && onCancel()}
      title={title}
      description={body}
      closeLabel={t('common:actions.cancel')}
      actions={
        <>
          <Button variant="ghost" onClick={onCancel}>
            {t('common:actions.cancel')}
          </Button>
          <Button variant="danger" onClick={onConfirm}>
            {action}
          </Button>
        </>
      }
    />
  );
}

function UserMessage({
  block,
  handlers,
}: {
  block: Extract<ViewBlock, { kind: 'user' }>;
  handlers?: ThreadHandlers;
}) {
  const { t } = useTranslation('session');
  const [editing, setEditing] = useState<string | null>(null);
  const [confirm, setConfirm] = useState<'edit' | 'revert' | null>(null);
  const id = block.messageID;
  const canEdit = id !== undefined && handlers?.onEditMessage !== undefined;
  const canRevert = id !== undefined && handlers?.onRevertMessage !== undefined;
  const confirmed = () => {
    if (confirm === 'edit' && editing !== null) handlers?.onEditMessage?.(id!, editing.trim());
    if (confirm === 'revert') handlers?.onRevertMessage?.(id!, block.text);
    setConfirm(null);
    setEditing(null);
  };
  return (
    <div className="user-message">
      {editing === null ? (
        <div className="user-message__bubble">{block.text}</div>
      ) : (
        <div className="user-message__editor">
          <textarea
            value={editing}
            autoFocus
            rows={Math.min(12, Math.max(2, editing.split('\n').length))}
            onChange={(event) => setEditing(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === 'Escape') setEditing(null);
              if (event.key === 'Enter' && (event.ctrlKey || event.metaKey) && editing.trim())
                setConfirm('edit');
            }}
          />
          <div className="user-message__editor-actions">
            <Button size="sm" variant="ghost" onClick={() => setEditing(null)}>
              {t('message.editing.cancel')}
            </Button>
            <Button
              size="sm"
              variant="primary"
              disabled={!editing.trim()}
              onClick={() => setConfirm('edit')}
            >
              {t('message.editing.send')}
            </Button>
          </div>
        </div>
      )}
      {editing === null && (
        <div className="message-actions message-actions--end">
          <CopyButton text={block.text} label={t('message.copy')} />
          {canEdit && (
            <IconButton
              size="sm"
              label={t('message.edit')}
              icon={<Pencil />}
              onClick={() => setEditing(block.text)}
            />
          )}
          {canRevert && (
            <IconButton
              size="sm"
              label={t('message.revert')}
              icon={<RotateCcw />}
              onClick={() => setConfirm('revert')}
            />
          )}
        </div>
      )}
      <ConfirmRollback
        open={confirm !== null}
        title={t('message.confirm.title')}
        body={t('message.confirm.body')}
        action={confirm === 'edit' ? t('message.confirm.edit') : t('message.confirm.revert')}
        onCancel={() => setConfirm(null)}
        onConfirm={confirmed}
      />
    </div>
  );
}

type Feedback = 'up' | 'down' | null;

function useFeedback(messageID: string | undefined): [Feedback, (choice: 'up' | 'down') => void] {
  const key = ANSWER_FEEDBACK_PREFIX + (messageID ?? '');
  const [value, setValue] = useState<Feedback>(() => {
    const stored = messageID ? readKey(pageStorage(), key) : null;
    return stored === 'up' || stored === 'down' ? stored : null;
  });
  const choose = (choice: 'up' | 'down') => {
    if (value === choice) {
      try {
        window.localStorage.removeItem(key);
      } catch {
        // Storage refused: the choice lasts for this view only.
      }
      setValue(null);
    } else {
      writeKey(pageStorage(), key, choice);
      setValue(choice);
    }
  };
  return [value, choose];
}

function FileChips({ text, onOpen }: { text: string; onOpen?: (artifact: ArtifactRef) => void }) {
  const { t } = useTranslation('session');
  const mentions = useMemo(() => pathMentions(text), [text]);
  const [resolved, setResolved] = useState<string[]>([]);
  const key = mentions.join('\n');
  useEffect(() => {
    if (!onOpen || mentions.length === 0) return;
    let live = true;
    void Promise.all(mentions.map((path) => resolveArtifact(path).catch(() => null))).then(
      (found) => {
        if (!live) return;
        const distinct = [...new Set(found.filter((path): path is string => !!path))];
        setResolved(distinct);
      },
    );
    return () => {
      live = false;
    };
    // The mentions change only with their joined text.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, onOpen]);
  if (!onOpen || resolved.length === 0) return null;
  return (
    <div className="file-chips">
      {resolved.map((path) => {
        const name = path.split('/').pop() ?? path;
        return (
          <Tooltip key={path} label={t('agentMessage.previewTitle', { path })}>
            <button
              type="button"
              className="file-chip"
              onClick={() => onOpen(artifactForPath(path))}
            >
              <FileText />
              {name}
            </button>
          </Tooltip>
        );
      })}
    </div>
  );
}

const CATEGORY_BY_EXTENSION: [RegExp, string][] = [
  [/\.(png|jpe?g|gif|webp|svg)$/i, 'figure'],
  [/\.(py|r|jl|sh|js|ts)$/i, 'script'],
  [/\.(md|tex|pdf|html?|docx|pptx)$/i, 'report'],
  [/\.(csv|tsv|xlsx)$/i, 'table'],
  [/\.ipynb$/i, 'notebook'],
  [/\.(pt|pkl|onnx|h5|joblib)$/i, 'model'],
];

function artifactForPath(path: string): ArtifactRef {
  const filename = path.split('/').pop() ?? path;
  const artifact = CATEGORY_BY_EXTENSION.find(([pattern]) => pattern.test(filename))?.[1] ?? 'data';
  return { kind: 'artifact', path, filename, artifact, tool: 'output' };
}

const AgentMessage = memo(function AgentMessage({
  block,
  handlers,
  contextLimit,
}: {
  block: ViewAgent;
  handlers?: ThreadHandlers;
  contextLimit: number;
}) {
  const { t } = useTranslation('session');
  const streaming = block.completed === undefined;
  const throttled = useThrottled(block.markdown, STREAM_RENDER_MS);
  const text = streaming ? throttled : block.markdown;
  const [feedback, choose] = useFeedback(block.messageID);
  return (
    <div className="agent-message" data-agent-message>
      <MarkdownView text={text} variant="chat" links />
      <FileChips text={block.markdown} onOpen={handlers?.onArtifactOpen} />
      <div className="message-actions">
        <TurnMetaLine
          created={block.created}
          completed={block.completed}
          usage={block.usage}
          contextLimit={contextLimit}
        />
        <CopyButton text={block.markdown} label={t('message.copy')} />
        {runMode.desktopApp && block.messageID && (
          <>
            <IconButton
              size="sm"
              label={t('message.helpful')}
              icon={<ThumbsUp />}
              pressed={feedback === 'up'}
              onClick={() => choose('up')}
            />
            <IconButton
              size="sm"
              label={t('message.notHelpful')}
              icon={<ThumbsDown />}
              pressed={feedback === 'down'}
              onClick={() => choose('down')}
            />
          </>
        )}
      </div>
    </div>
  );
});

const CHECK_TAG: Record<string, string> = {
  citation: 'citation',
  number: 'number',
  figure: 'figure',
  domain: 'domain',
  integrity: 'integrity',
};

function FindingsCard({
  block,
  onRecheck,
  busy,
}: {
  block: Extract<ViewBlock, { kind: 'reviewer' }>;
  onRecheck?: (open: Finding[]) => void;
  busy: boolean;
}) {
  const { t } = useTranslation('session');
  const [open, setOpen] = useState(true);
  const [dismissed, setDismissed] = useState<number[]>([]);
  const shown = block.findings.map((finding, index) => ({ finding, index }));
  const kept = shown.filter(({ index }) => !dismissed.includes(index));
  const openFindings = kept.filter(({ finding }) => finding.level !== 'ok');
  return (
    <section className="findings-card" data-open={open || undefined}>
      <button
        type="button"
        className="findings-card__head"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        <ChevronRight className="findings-card__chevron" />
        <strong>{t('reviewer.heading')}</strong>
        <span>{t('reviewer.findingCount', { count: kept.length })}</span>
        {dismissed.length > 0 && (
          <span>{t('reviewer.dismissedCount', { count: dismissed.length })}</span>
        )}
      </button>
      {open && (
        <div className="findings-card__body">
          {kept.map(({ finding, index }) => (
            <div key={index} className="finding" data-level={finding.level}>
              <span className="finding__badge">{t(`reviewer.badge.${finding.level}`)}</span>
              <span className="finding__tag">
                {finding.tag ??
                  (finding.check ? t(`reviewer.checkTag.${CHECK_TAG[finding.check]}`) : '')}
              </span>
              <span className="finding__title">{finding.title}</span>
              <Tooltip label={t('reviewer.dismissTitle')}>
                <button
                  type="button"
                  className="finding__dismiss"
                  aria-label={t('reviewer.dismissAria', { title: finding.title })}
                  onClick={() => setDismissed([...dismissed, index])}
                >
                  <X />
                </button>
              </Tooltip>
              {finding.evidence && <pre className="finding__evidence">{finding.evidence}</pre>}
            </div>
          ))}
          {kept.length === 0 && <p className="findings-card__note">{t('reviewer.allDismissed')}</p>}
          {block.note && <p className="findings-card__note">{block.note}</p>}
          {onRecheck && openFindings.length > 0 && (
            <Tooltip label={busy ? t('reviewer.recheckBusy') : t('reviewer.recheckTitle')}>
              <span className="findings-card__recheck">
                <Button
                  size="sm"
                  disabled={busy}
                  onClick={() => onRecheck(openFindings.map(({ finding }) => finding))}
                >
                  {t('reviewer.recheck', { count: openFindings.length })}
                </Button>
              </span>
            </Tooltip>
          )}
        </div>
      )}
    </section>
  );
}

const ARTIFACT_ICON: Record<string, React.ReactNode> = {
  figure: <BarChart3 />,
  script: <FileCode2 />,
  report: <FileText />,
  table: <Table2 />,
  notebook: <NotebookPen />,
  model: <Box />,
  data: <Database />,
};

function ArtifactCard({
  artifact,
  onOpen,
}: {
  artifact: ArtifactRef;
  onOpen?: (artifact: ArtifactRef) => void;
}) {
  const { t } = useTranslation('session');
  const title = artifact.presentation?.title ?? artifact.filename;
  const kind = artifact.artifact in ARTIFACT_ICON ? artifact.artifact : 'data';
  return (
    <button
      type="button"
      className="artifact-card"
      disabled={!onOpen}
      onClick={() => onOpen?.(artifact)}
    >
      <span className="artifact-card__icon">{ARTIFACT_ICON[kind]}</span>
      <span className="artifact-card__text">
        <span className="artifact-card__title">{title}</span>
        {artifact.path !== artifact.filename && (
          <span className="artifact-card__path">{artifact.path}</span>
        )}
        <span className="artifact-card__meta">
          {t(`artifact.kind.${kind}`)} {t('artifact.via', { tool: artifact.tool })}
        </span>
      </span>
      <span className="artifact-card__open">{t('artifact.open')}</span>
    </button>
  );
}

function CompactionNotice({ block }: { block: Extract<ViewBlock, { kind: 'compaction' }> }) {
  const { t } = useTranslation('session');
  const [open, setOpen] = useState(false);
  return (
    <div className="compaction">
      <div className="compaction__rule">
        <button type="button" aria-expanded={open} onClick={() => setOpen(!open)}>
          {t('compaction.label')}
        </button>
      </div>
      {open && (
        <div className="compaction__body">
          <p>{block.auto ? t('compaction.autoBody') : t('compaction.manualBody')}</p>
          {block.overflow && <p>{t('compaction.overflowBody')}</p>}
          {block.at !== undefined && (
            <p>
              {t('compaction.at', {
                time: formatDate(block.at, { dateStyle: 'medium', timeStyle: 'short' }),
              })}
            </p>
          )}
          <p>{t('compaction.originalKept')}</p>
        </div>
      )}
    </div>
  );
}

function RepairCard({
  block,
  onRevert,
}: {
  block: Extract<ViewBlock, { kind: 'history-repair' }>;
  onRevert?: ThreadHandlers['onRevertMessage'];
}) {
  const { t } = useTranslation('session');
  const [asking, setAsking] = useState(false);
  const tool = block.tool ?? t('historyRepair.someTool');
  const reason = block.reason ?? 'unknown';
  const target = block.target;
  return (
    <section className="repair-card" role="alert">
      <AlertTriangle className="repair-card__icon" />
      <div className="repair-card__text">
        <p>
          {t(`historyRepair.reason.${reason}`, {
            tool,
            defaultValue: t('historyRepair.reason.unknown', { tool }),
          })}
        </p>
        {target ? (
          <p>{t('historyRepair.offer', { count: block.drops ?? 1 })}</p>
        ) : (
          <p>{t('historyRepair.noTarget')}</p>
        )}
      </div>
      {target && onRevert && (
        <Button size="sm" onClick={() => setAsking(true)}>
          {t('historyRepair.action')}
        </Button>
      )}
      <ConfirmRollback
        open={asking}
        title={t('historyRepair.confirm.title')}
        body={t('historyRepair.confirm.body')}
        action={t('historyRepair.confirm.action')}
        onCancel={() => setAsking(false)}
        onConfirm={() => {
          setAsking(false);
          if (target) onRevert?.(target.messageID, target.text);
        }}
      />
    </section>
  );
}

function StatusLine({
  block,
  handlers,
}: {
  block: Extract<ViewBlock, { kind: 'status-line' }>;
  handlers?: ThreadHandlers;
}) {
  const { t } = useTranslation('session');
  if (runMode.desktopApp && block.tone === 'done') return null;
  return (
    <div className="status-line" data-tone={block.tone} data-divider={block.divider || undefined}>
      <span>{block.text}</span>
      {block.stall && handlers?.onStallAction && (
        <>
          <Button
            size="sm"
            variant="ghost"
            onClick={() => handlers.onStallAction!(block.stall!.key, 'keep-waiting')}
          >
            {t('stall.keepWaiting')}
          </Button>
          <Button
            size="sm"
            variant="ghost"
            onClick={() => handlers.onStallAction!(block.stall!.key, 'stop')}
          >
            {t('stall.stopTurn')}
          </Button>
        </>
      )}
      {block.resend && handlers?.onEditMessage && (
        <Button
          size="sm"
          variant="ghost"
          onClick={() => handlers.onEditMessage!(block.resend!.messageID, block.resend!.text)}
        >
          {t('turnRetry')}
        </Button>
      )}
      {block.retry && handlers?.onRetryHistory && (
        <Button size="sm" variant="ghost" onClick={handlers.onRetryHistory}>
          {t('historyRetry')}
        </Button>
      )}
    </div>
  );
}

interface DrawProps {
  handlers?: ThreadHandlers;
  contextLimit: number;
  reviewBusy: boolean;
  workspaceDirectory: string | null;
}

function BlockView({
  block,
  handlers,
  contextLimit,
  reviewBusy,
  workspaceDirectory,
}: DrawProps & { block: ViewBlock }) {
  switch (block.kind) {
    case 'user':
      return <UserMessage block={block} handlers={handlers} />;
    case 'agent':
      return <AgentMessage block={block} handlers={handlers} contextLimit={contextLimit} />;
    case 'tool-call':
      return <WaitingCall call={block} />;
    case 'reviewer':
      return <FindingsCard block={block} onRecheck={handlers?.onRecheckReview} busy={reviewBusy} />;
    case 'artifact': {
      const artifact: ArtifactRef = { ...block, kind: 'artifact' };
      // A notebook presented inline has its own button in the pane's title bar instead.
      if (isInlineArtifact(artifact))
        return isNotebook(artifact) ? null : (
          <InlineArtifact artifact={artifact} workspaceDirectory={workspaceDirectory} />
        );
      return <ArtifactCard artifact={artifact} onOpen={handlers?.onArtifactOpen} />;
    }
    case 'compaction':
      return <CompactionNotice block={block} />;
    case 'history-repair':
      return <RepairCard block={block} onRevert={handlers?.onRevertMessage} />;
    case 'status-line':
      return <StatusLine block={block} handlers={handlers} />;
    default:
      return null;
  }
}

function Items({ items, ...draw }: DrawProps & { items: Placed[] }) {
  return (
    <>
      {drawItems(items).map((item) =>
        item.kind === 'group' ? (
          <ToolGroup
            key={`g${item.items[0]!.at}`}
            calls={item.items.map((placed) => placed.block as ViewToolCall)}
            onOpenSubagent={draw.handlers?.onOpenSubagent}
          />
        ) : (
          <BlockView key={item.item.at} block={item.item.block} {...draw} />
        ),
      )}
    </>
  );
}

function FoldedSegment({ segment, ...draw }: DrawProps & { segment: Segment }) {
  const { t } = useTranslation('session');
  const [open, setOpen] = useState(false);
  const span = segmentSpan(segment.items);
  return (
    <div className="worked" data-open={open || undefined}>
      <button
        type="button"
        className="worked__toggle"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        <span>
          {span > 0 ? t('turn.workedFor', { duration: formatDuration(span) }) : t('turn.worked')}
        </span>
        <ChevronRight className="worked__chevron" />
        <span className="worked__rule" />
      </button>
      {open && (
        <div className="worked__body">
          <Items items={segment.items} {...draw} />
        </div>
      )}
    </div>
  );
}

function Answer({ answer, all, ...draw }: DrawProps & { answer: Placed[]; all: Placed[] }) {
  const { t } = useTranslation('session');
  const [revealed, setRevealed] = useState(false);
  const missing = useMemo(
    () => (turnFinished(answer) ? uncheckedCitations(all) : []),
    [answer, all],
  );
  if (missing.length > 0 && !revealed)
    return (
      <div className="literature-warning" role="alert">
        <AlertTriangle />
        <div>
          <p>{t('literatureEvidence.warning', { ids: missing.join(', ') })}</p>
          <button
            type="button"
            className="literature-warning__show"
            onClick={() => setRevealed(true)}
          >
            {t('literatureEvidence.showAnswer')}
          </button>
        </div>
      </div>
    );
  return <Items items={answer} {...draw} />;
}

function TurnViewBody({ turn, number, ...draw }: TurnProps) {
  const all = useMemo(
    () => [...turn.segments.flatMap((segment) => segment.items), ...turn.answer],
    [turn],
  );
  return (
    <div className="turn" data-turn={number}>
      {turn.lead && <BlockView block={turn.lead.block} {...draw} />}
      {turn.segments.map((segment) =>
        turn.folded && segment.foldable ? (
          <FoldedSegment key={segment.items[0]!.at} segment={segment} {...draw} />
        ) : (
          <Items key={segment.items[0]!.at} items={segment.items} {...draw} />
        ),
      )}
      {turn.answer.length > 0 && <Answer answer={turn.answer} all={all} {...draw} />}
    </div>
  );
}

type TurnProps = DrawProps & { turn: Turn; number: number };

const sameItems = (a: Placed[], b: Placed[]) =>
  a.length === b.length && a.every((item, index) => item.block === b[index]!.block);

/** A turn whose blocks are the same objects draws the same: a streaming answer redraws one turn. */
function sameTurn(a: TurnProps, b: TurnProps): boolean {
  return (
    a.number === b.number &&
    a.handlers === b.handlers &&
    a.contextLimit === b.contextLimit &&
    a.reviewBusy === b.reviewBusy &&
    a.workspaceDirectory === b.workspaceDirectory &&
    a.turn.folded === b.turn.folded &&
    a.turn.lead?.block === b.turn.lead?.block &&
    sameItems(a.turn.answer, b.turn.answer) &&
    a.turn.segments.length === b.turn.segments.length &&
    a.turn.segments.every((segment, index) =>
      sameItems(segment.items, b.turn.segments[index]!.items),
    )
  );
}

const TurnView = memo(TurnViewBody, sameTurn);

export function ConversationThread({
  blocks,
  handlers,
  contextLimit = 0,
  reviewBusy = false,
  workspaceDirectory = null,
}: ConversationThreadProps) {
  const turns = useMemo(() => splitTurns(prepareBlocks(blocks)), [blocks]);
  const root = useRef<HTMLDivElement>(null);
  const from = useDrawnFrom(blocks[0], turns.length, root);
  return (
    <div className="conversation-thread" ref={root}>
      {turns.slice(from).map((turn, index) => (
        <TurnView
          key={turn.lead?.at ?? `start`}
          turn={turn}
          number={from + index + 1}
          handlers={handlers}
          contextLimit={contextLimit}
          reviewBusy={reviewBusy}
          workspaceDirectory={workspaceDirectory}
        />
      ))}
    </div>
  );
}
