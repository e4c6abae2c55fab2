// The trajectory of a conversation beside it: every step on the input, model and tool lanes, as a
// plot of spans and as a list that can be searched, collapsed by turn and cleared of tool calls.
import { Brain, Clock, ListCollapse, Search, Wrench, X } from 'lucide-react';
import { Fragment, useMemo, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { IconButton } from '../../ui/IconButton/IconButton';
import { Tooltip } from '../../ui/Tooltip/Tooltip';
import type { ViewBlock } from './threadModel';
import {
  hasTimes,
  planSpans,
  stepMatches,
  trajectorySteps,
  turnSummaries,
  type Lane,
  type Step,
} from './trajectoryModel';
import './SidePanels.css';

const LANES: { lane: Lane; key: string }[] = [
  { lane: 'user', key: 'trajectory.input' },
  { lane: 'model', key: 'trajectory.model' },
  { lane: 'tool', key: 'trajectory.tools' },
];

const KIND_KEY: Record<Step['kind'], string> = {
  user: 'trajectory.user',
  assistant: 'trajectory.assistant',
  tool: 'trajectory.tool',
  system: 'trajectory.message',
};

function Toggle({
  on,
  onChange,
  icon,
  label,
  title,
}: {
  on: boolean;
  onChange: (on: boolean) => void;
  icon: ReactNode;
  label: string;
  title?: string;
}) {
  const button = (
    <button
      type="button"
      className="side-panel__toggle"
      aria-pressed={on}
      onClick={() => onChange(!on)}
    >
      {icon}
      {label}
    </button>
  );
  return title ? <Tooltip label={title}>{button}</Tooltip> : button;
}

function Plot({ steps, actual, query }: { steps: Step[]; actual: boolean; query: string }) {
  const { t } = useTranslation('session');
  const spans = useMemo(() => planSpans(steps, actual), [steps, actual]);
  const boundaries = spans.filter(
    (span, index) => index > 0 && span.step.turn !== spans[index - 1]!.step.turn,
  );
  return (
    <div className="trajectory__plot" aria-hidden="true">
      {LANES.map(({ lane, key }) => (
        <div key={lane} className="trajectory__lane">
          <span className="trajectory__lane-label">{t(key)}</span>
          <div className="trajectory__track">
            {boundaries.map((span) => (
              <span
                key={`b${span.step.at}`}
                className="trajectory__boundary"
                style={{ left: `${span.left * 100}%` }}
              />
            ))}
            {spans
              .filter((span) => span.step.lane === lane)
              .map((span) => (
                <span
                  key={span.step.at}
                  className="trajectory__span"
                  data-lane={lane}
                  data-thinking={span.step.thinking || undefined}
                  data-failed={span.step.error || undefined}
                  data-dimmed={!stepMatches(span.step, query) || undefined}
                  style={{ left: `${span.left * 100}%`, width: `max(3px, ${span.width * 100}%)` }}
                />
              ))}
          </div>
        </div>
      ))}
    </div>
  );
}

function StepRow({ step }: { step: Step }) {
  const { t } = useTranslation('session');
  return (
    <li className="trajectory__step" data-kind={step.kind} data-failed={step.error || undefined}>
      <span className="trajectory__tag">{t(KIND_KEY[step.kind])}</span>
      {step.kind === 'tool' ? (
        <span className="trajectory__text">
          <strong>{step.name}</strong> <code>{step.payload}</code> →{' '}
          <span className="trajectory__result">{step.result || t('trajectory.noOutput')}</span>
        </span>
      ) : (
        <span className="trajectory__text" data-thinking={step.thinking || undefined}>
          {step.text}
        </span>
      )}
    </li>
  );
}

export interface TrajectoryPanelProps {
  blocks: readonly ViewBlock[];
  onClose: () => void;
  /** Extra buttons the host puts in the header. */
  controls?: ReactNode;
}

export function TrajectoryPanel({ blocks, onClose, controls }: TrajectoryPanelProps) {
  const { t } = useTranslation('session');
  const [actual, setActual] = useState(true);
  const [byTurn, setByTurn] = useState(false);
  const [hideCalls, setHideCalls] = useState(false);
  const [query, setQuery] = useState('');
  const [expanded, setExpanded] = useState<number[]>([]);
  const compacted = t('trajectory.compacted');
  const steps = useMemo(() => trajectorySteps(blocks, compacted), [blocks, compacted]);
  const shown = useMemo(
    () => steps.filter((step) => !(hideCalls && step.kind === 'tool')),
    [steps, hideCalls],
  );
  const matching = shown.filter((step) => stepMatches(step, query));
  const summaries = useMemo(() => turnSummaries(matching), [matching]);
  const timed = hasTimes(shown);

  return (
    <section className="side-panel trajectory" aria-label={t('trajectory.title')}>
      <header className="side-panel__header">
        <div className="side-panel__title">
          <strong>{t('trajectory.title')}</strong>
          <span>{t('trajectory.steps', { count: steps.length })}</span>
        </div>
        {controls}
        <IconButton size="sm" label={t('trajectory.close')} icon={<X />} onClick={onClose} />
      </header>
      <div className="side-panel__toolbar">
        <Toggle
          on={actual}
          onChange={setActual}
          icon={<Clock />}
          label={t('trajectory.duration')}
          title={actual ? t('trajectory.useEqual') : t('trajectory.useActual')}
        />
        <Toggle
          on={byTurn}
          onChange={setByTurn}
          icon={<ListCollapse />}
          label={t('trajectory.turns')}
        />
        <Toggle
          on={hideCalls}
          onChange={setHideCalls}
          icon={<Wrench />}
          label={t('trajectory.calls')}
        />
        <label className="side-panel__search">
          <Search aria-hidden="true" />
          <input
            type="search"
            value={query}
            placeholder={t('trajectory.search')}
            aria-label={t('trajectory.search')}
            onChange={(event) => setQuery(event.target.value)}
          />
        </label>
      </div>
      {steps.length === 0 ? (
        <p className="side-panel__empty">{t('trajectory.empty')}</p>
      ) : (
        <div className="side-panel__body">
          <Plot steps={shown} actual={actual && timed} query={query} />
          {matching.length === 0 ? (
            <p className="side-panel__empty">{t('trajectory.noMatch')}</p>
          ) : (
            <ol className="trajectory__list">
              {summaries.map((summary) => {
                const turnSteps = matching.filter((step) => step.turn === summary.turn);
                const collapsed = byTurn && !expanded.includes(summary.turn);
                return (
                  <Fragment key={summary.turn}>
                    <li className="trajectory__turn">
                      {t('trajectory.turn', { n: summary.turn })}
                    </li>
                    {collapsed ? (
                      <li>
                        <button
                          type="button"
                          className="trajectory__collapsed"
                          onClick={() => setExpanded([...expanded, summary.turn])}
                        >
                          <Brain aria-hidden="true" />
                          <span>
                            {'…'}
                            {summary.firstUserText}
                            {' · '}
                            {t('trajectory.steps', { count: summary.count })}
                          </span>
                        </button>
                      </li>
                    ) : (
                      turnSteps.map((step) => <StepRow key={step.at} step={step} />)
                    )}
                  </Fragment>
                );
              })}
            </ol>
          )}
        </div>
      )}
    </section>
  );
}
