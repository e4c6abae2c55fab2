import { ChevronRight } from 'lucide-react';
import { Fragment, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { RunRow } from '../../core/reproducePrompts';
import { dayHeading, dayKey, durationText, startedText } from '../../core/runsFormat';
import { formatDate } from '../../i18n/format';
import { Tooltip } from '../../ui/Tooltip/Tooltip';
import { RunDetail } from './RunDetail';

export function RunGroups({
  rows,
  openRun,
  onToggle,
}: {
  rows: RunRow[];
  openRun: string | null;
  onToggle: (runId: string) => void;
}) {
  const { t } = useTranslation('runs');
  const [now] = useState(Date.now);
  const [openLog, setOpenLog] = useState<string | null>(null);
  return (
    <div className="runs-list__groups">
      {rows.map((run, index) => {
        const heading = index === 0 || dayKey(rows[index - 1]!.ts) !== dayKey(run.ts);
        return (
          <Fragment key={run.runId}>
            {heading && (
              <h3 className="runs-list__day">{dayHeading(run.ts, now, t, formatDate)}</h3>
            )}
            <RunItem
              run={run}
              now={now}
              open={openRun === run.runId}
              logOpen={openLog === run.runId}
              onToggle={() => onToggle(run.runId)}
              onLog={() => setOpenLog((current) => (current === run.runId ? null : run.runId))}
            />
          </Fragment>
        );
      })}
    </div>
  );
}

interface RunItemProps {
  run: RunRow;
  now: number;
  open: boolean;
  logOpen: boolean;
  onToggle: () => void;
  onLog: () => void;
}

function RunItem({ run, now, open, logOpen, onToggle, onLog }: RunItemProps) {
  const { t } = useTranslation('runs');
  const remote = run.surface && run.surface !== 'local' ? run.surface : null;
  return (
    <div className="runs-list__run" data-open={open || undefined} data-status={run.status}>
      <button
        type="button"
        className="runs-list__row"
        aria-expanded={open}
        onClick={(event) => {
          // The newest run is open when the list loads: a click on its command is a look at the
          // run (or the start of copying it), not a wish to fold it away.
          if (open && (event.target as Element).closest('.runs-list__command')) return;
          onToggle();
        }}
      >
        <ChevronRight className="runs-list__chevron" aria-hidden />
        <Tooltip label={run.status === 'ok' ? t('row.succeeded') : t('row.failed')}>
          <span className="runs-list__dot" data-status={run.status} />
        </Tooltip>
        <code className="runs-list__command">{run.command}</code>
        {remote && <span className="runs-list__surface">{remote.toUpperCase()}</span>}
        {run.wallMs !== undefined && (
          <span className="runs-list__meta">{durationText(run.wallMs, t)}</span>
        )}
        <Tooltip label={formatDate(run.ts * 1000, { dateStyle: 'full', timeStyle: 'medium' })}>
          <span className="runs-list__meta">{startedText(run.ts, now, t, formatDate)}</span>
        </Tooltip>
      </button>
      {open && <RunDetail run={run} logOpen={logOpen} onLog={onLog} />}
    </div>
  );
}
