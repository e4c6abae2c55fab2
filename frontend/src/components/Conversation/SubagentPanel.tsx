// The sub-agents of a conversation beside it: one row per task the agent handed off, with its
// status and time; a row opens into the sub-agent's own conversation.
import { Check, ChevronRight, Circle, Loader2, X } from 'lucide-react';
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { formatUnit } from '../../i18n/format';
import { useSessionStore } from '../../stores/session';
import { IconButton } from '../../ui/IconButton/IconButton';
import { ConversationThread } from './ConversationThread';
import type { ViewBlock, ViewToolCall } from './threadModel';
import { taskClock, workingLabel } from './trajectoryModel';
import { useNow } from './useThrottled';
import './SidePanels.css';

const EMPTY: readonly ViewBlock[] = [];

export const isSubagentCall = (block: ViewBlock): block is ViewToolCall =>
  block.kind === 'tool-call' && (block.tool === 'task' || block.childSessionId !== undefined);

function clockText(ms: number): string {
  const { minutes, seconds } = taskClock(ms);
  return minutes === 0
    ? formatUnit(seconds, 'second')
    : `${formatUnit(minutes, 'minute')} ${formatUnit(seconds, 'second')}`;
}

function StatusIcon({ status }: { status: ViewToolCall['status'] }) {
  if (status === 'running') return <Loader2 className="spin" />;
  if (status === 'success') return <Check />;
  if (status === 'failed') return <X />;
  return <Circle />;
}

/** The child's conversation: its opening prompt, then the rest as a thread of its own. */
function ChildDetail({ childId }: { childId: string }) {
  const { t } = useTranslation('session');
  const thread = useSessionStore((state) => state.threads[childId]);
  useEffect(() => {
    void useSessionStore.getState().loadHistory(childId);
  }, [childId]);
  const blocks = thread?.blocks ?? EMPTY;
  const opening = blocks.findIndex((block) => block.kind !== 'user');
  const lead = opening < 0 ? blocks : blocks.slice(0, opening);
  const rest = opening < 0 ? EMPTY : blocks.slice(opening);
  if (blocks.length === 0)
    return (
      <p className="subagents__note">
        {thread?.loaded ? t('subagents.noDetail') : t('subagents.loadingDetail')}
      </p>
    );
  return (
    <div className="subagents__detail">
      {lead.length > 0 && (
        <p className="subagents__prompt">
          {lead.map((block) => (block.kind === 'user' ? block.text : '')).join('\n\n')}
        </p>
      )}
      {rest.length > 0 && <ConversationThread blocks={rest} />}
    </div>
  );
}

function SubagentRow({
  call,
  open,
  onToggle,
  rowRef,
}: {
  call: ViewToolCall;
  open: boolean;
  onToggle: () => void;
  rowRef: (element: HTMLLIElement | null) => void;
}) {
  const { t } = useTranslation('session');
  const running = call.status === 'running';
  const now = useNow(running && call.endedAt === undefined);
  const child = call.childSessionId;
  const activity = useSessionStore((state) => {
    if (!child || open || !running) return null;
    const blocks = state.threads[child]?.blocks ?? EMPTY;
    return workingLabel(blocks, {
      writing: t('subagents.writing'),
      working: t('live.status.working'),
    });
  });
  const elapsed =
    call.startedAt !== undefined ? clockText((call.endedAt ?? now) - call.startedAt) : '';
  const head = (
    <>
      {child && <ChevronRight className="subagents__chevron" aria-hidden="true" />}
      <span className={`subagents__status subagents__status--${call.status}`}>
        <StatusIcon status={call.status} />
      </span>
      <span className="subagents__title">{call.title}</span>
      {elapsed && <span className="subagents__time">{elapsed}</span>}
    </>
  );
  return (
    <li ref={rowRef} className="subagents__row" data-open={open || undefined}>
      {child ? (
        <button type="button" className="subagents__head" aria-expanded={open} onClick={onToggle}>
          {head}
        </button>
      ) : (
        <div className="subagents__head">{head}</div>
      )}
      {activity && (
        <p className="subagents__activity">
          {activity}
          <span className="subagents__caret" aria-hidden="true" />
        </p>
      )}
      {open && child && <ChildDetail childId={child} />}
    </li>
  );
}

export interface SubagentPanelProps {
  sessionId: string;
  onClose: () => void;
  controls?: ReactNode;
  /** Opens and scrolls to a child's row; each new nonce does it again. */
  focus?: { childSessionId: string; nonce: number } | null;
}

export function SubagentPanel({ sessionId, onClose, controls, focus }: SubagentPanelProps) {
  const { t } = useTranslation('session');
  const thread = useSessionStore((state) => state.threads[sessionId]);
  const calls = useMemo(() => (thread?.blocks ?? EMPTY).filter(isSubagentCall), [thread]);
  const [open, setOpen] = useState<string[]>([]);
  const rows = useRef(new Map<string, HTMLLIElement>());

  // A new focus opens its row at once, then scrolls to it once it is drawn.
  const [appliedNonce, setAppliedNonce] = useState<number | null>(null);
  if (focus && focus.nonce !== appliedNonce) {
    setAppliedNonce(focus.nonce);
    if (!open.includes(focus.childSessionId)) setOpen([...open, focus.childSessionId]);
  }
  useEffect(() => {
    if (!focus) return;
    const frame = requestAnimationFrame(() =>
      rows.current.get(focus.childSessionId)?.scrollIntoView({ block: 'nearest' }),
    );
    return () => cancelAnimationFrame(frame);
  }, [focus]);

  return (
    <section className="side-panel subagents" aria-label={t('subagents.title')}>
      <header className="side-panel__header">
        <div className="side-panel__title">
          <strong>{t('subagents.title')}</strong>
          <span>{t('subagents.count', { count: calls.length })}</span>
        </div>
        {controls}
        <IconButton size="sm" label={t('subagents.close')} icon={<X />} onClick={onClose} />
      </header>
      {calls.length === 0 ? (
        <p className="side-panel__empty">{t('subagents.empty')}</p>
      ) : (
        <ul className="side-panel__body subagents__list">
          {calls.map((call, index) => {
            const child = call.childSessionId;
            return (
              <SubagentRow
                key={child ?? `call${index}`}
                call={call}
                open={child !== undefined && open.includes(child)}
                onToggle={() =>
                  child &&
                  setOpen(
                    open.includes(child) ? open.filter((id) => id !== child) : [...open, child],
                  )
                }
                rowRef={(element) => {
                  if (!child) return;
                  if (element) rows.current.set(child, element);
                  else rows.current.delete(child);
                }}
              />
            );
          })}
        </ul>
      )}
    </section>
  );
}
