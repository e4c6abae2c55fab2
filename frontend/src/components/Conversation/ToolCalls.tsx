// Tool calls in a turn: a group folds a run of calls under one summary line; each row shows a
// call's verb, title, status and, opened, what it did.
import {
  AlertTriangle,
  Check,
  ChevronRight,
  Circle,
  FilePen,
  FilePlus,
  FileText,
  FolderTree,
  Globe,
  Hand,
  Loader2,
  Search,
  SquareTerminal,
  Wrench,
  X,
} from 'lucide-react';
import { useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { formatDuration } from './formatting';
import { firstLine, toolVerb, verbCounts, type ToolVerb, type ViewToolCall } from './threadModel';
import { useNow } from './useThrottled';

const VERB_ICON: Record<ToolVerb, ReactNode> = {
  ran: <SquareTerminal />,
  created: <FilePlus />,
  edited: <FilePen />,
  read: <FileText />,
  searched: <Search />,
  listed: <FolderTree />,
  fetched: <Globe />,
};

const verbIcon = (call: ViewToolCall) => VERB_ICON[toolVerb(call) ?? 'ran'] ?? <Wrench />;

const isActive = (call: ViewToolCall) => call.status === 'running' || call.status === 'pending';

function StatusIcon({ call }: { call: ViewToolCall }) {
  const { t } = useTranslation('session');
  const status = call.status === 'waiting-approval' ? 'waiting' : call.status;
  const icon =
    status === 'running' ? (
      <Loader2 className="spin" />
    ) : status === 'pending' ? (
      <Circle />
    ) : status === 'waiting' ? (
      <Hand />
    ) : status === 'failed' ? (
      <X />
    ) : (
      <Check />
    );
  return (
    <span
      className={`tool-row__status tool-row__status--${status}`}
      role="img"
      aria-label={t(`tool.status.${status}`)}
    >
      {icon}
    </span>
  );
}

function DiffView({ diff }: { diff: string }) {
  return (
    <>
      {diff.split('\n').map((line, index) => {
        const tone = /^(\+\+\+|---|@@)/.test(line)
          ? 'muted'
          : line.startsWith('+')
            ? 'add'
            : line.startsWith('-')
              ? 'del'
              : 'plain';
        return (
          <span key={index} className={`tool-detail__line tool-detail__line--${tone}`}>
            {line}
            {'\n'}
          </span>
        );
      })}
    </>
  );
}

function detailOf(call: ViewToolCall): ReactNode | null {
  if (call.tool === 'bash' && call.command !== undefined) {
    const output = call.output ?? call.outputSummary;
    return `$ ${call.command}${output ? `\n${output}` : ''}`;
  }
  if (call.diff) return <DiffView diff={call.diff} />;
  return call.content ?? call.output ?? null;
}

export interface ToolRowProps {
  call: ViewToolCall;
  onOpenSubagent?: (childSessionId: string) => void;
  childActivity?: (childSessionId: string) => string | null;
}

export function ToolRow({ call, onOpenSubagent, childActivity }: ToolRowProps) {
  const { t } = useTranslation('session');
  const running = isActive(call);
  const now = useNow(call.status === 'running' && call.startedAt !== undefined);
  const detail = running ? null : detailOf(call);
  const [open, setOpen] = useState(call.outputSummary !== undefined);
  const verb = toolVerb(call);
  const failure = call.status === 'failed' ? firstLine(call.output) : '';
  const finished =
    !running && call.startedAt !== undefined && call.endedAt !== undefined
      ? call.endedAt - call.startedAt
      : 0;
  const child = running && call.childSessionId && onOpenSubagent ? call.childSessionId : null;
  const activity = child ? childActivity?.(child) : null;
  const partial = running && call.partialOutput ? call.partialOutput.split('\n').slice(-8) : null;
  const clickable = child !== null || detail !== null;
  const onClick = () => {
    if (child) onOpenSubagent!(child);
    else if (detail !== null) setOpen((was) => !was);
  };
  return (
    <div className="tool-row" data-status={call.status} data-open={open || undefined}>
      <button
        type="button"
        className="tool-row__head"
        disabled={!clickable}
        aria-expanded={detail !== null ? open : undefined}
        title={child ? t('subagents.openRow') : (call.command ?? call.title)}
        onClick={onClick}
      >
        <StatusIcon call={call} />
        <span className="tool-row__verb">
          {verbIcon(call)}
          {verb ? t(`tool.verb.${verb}`) : call.tool}
        </span>
        <span className="tool-row__title">{call.title}</span>
        {failure && <span className="tool-row__failure">{failure}</span>}
        {call.status === 'running' && call.startedAt !== undefined && (
          <span className="tool-row__time">
            {formatDuration(Math.max(0, now - call.startedAt))}
          </span>
        )}
        {finished >= 1000 && <span className="tool-row__time">{formatDuration(finished)}</span>}
        {detail !== null && <ChevronRight className="tool-row__chevron" />}
      </button>
      {activity && (
        <div className="tool-row__activity">
          {activity}
          <span className="caret" />
        </div>
      )}
      {partial && <pre className="tool-detail tool-detail--partial">{partial.join('\n')}</pre>}
      {open && detail !== null && <pre className="tool-detail">{detail}</pre>}
    </div>
  );
}

export function ToolGroup({
  calls,
  ...rowProps
}: { calls: ViewToolCall[] } & Omit<ToolRowProps, 'call'>) {
  const { t } = useTranslation('session');
  const [open, setOpen] = useState(false);
  const current = calls.find((call) => call.status === 'running') ?? calls.find(isActive);
  const now = useNow(current?.status === 'running' && current.startedAt !== undefined);
  if (calls.length === 1) return <ToolRow call={calls[0]!} {...rowProps} />;
  const failed = calls.filter((call) => call.status === 'failed').length;
  let summary: string;
  if (current) {
    const elapsed =
      current.status === 'running' && current.startedAt !== undefined
        ? ` · ${formatDuration(Math.max(0, now - current.startedAt))}`
        : '';
    summary = `${current.title}${elapsed}`;
  } else {
    const phrases = verbCounts(calls).map(([verb, count]) =>
      t(`tool.group.phrase.${verb ?? 'default'}`, { count }),
    );
    const joined = phrases.join(t('tool.group.joiner'));
    summary = joined.charAt(0).toUpperCase() + joined.slice(1);
  }
  return (
    <div className="tool-group" data-open={open || undefined}>
      <button
        type="button"
        className="tool-group__head"
        aria-expanded={open}
        onClick={() => setOpen((was) => !was)}
      >
        <span className="tool-group__icon">
          {current ? <Loader2 className="spin" /> : verbIcon(calls[0]!)}
        </span>
        <span className="tool-group__summary">{summary}</span>
        {failed > 0 && !current && (
          <span className="tool-group__failed">
            · {t('tool.group.failedCount', { count: failed })}
          </span>
        )}
        <ChevronRight className="tool-group__chevron" />
      </button>
      <div className="tool-group__body" aria-hidden={!open}>
        <div className="tool-group__inner">
          {open && calls.map((call, index) => <ToolRow key={index} call={call} {...rowProps} />)}
        </div>
      </div>
    </div>
  );
}

/** A call waiting for the user's approval, shown on its own beside the permission card. */
export function WaitingCall({ call }: { call: ViewToolCall }) {
  const { t } = useTranslation('session');
  const verb = toolVerb(call);
  const more = call.status === 'failed' ? call.output : call.outputSummary;
  return (
    <div className="tool-waiting">
      <div className="tool-waiting__head">
        <StatusIcon call={call} />
        <span className="tool-row__verb">
          {verbIcon(call)}
          {verb ? t(`tool.verb.${verb}`) : call.tool}
        </span>
        <span className="tool-row__title">{call.title}</span>
        <AlertTriangle className="tool-waiting__mark" />
      </div>
      {more && <pre className="tool-detail">{more}</pre>}
    </div>
  );
}
