import { Pause, Play, Target, X } from 'lucide-react';
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { goalState, goalUpdate } from '../../bridge/commands';
import { IconButton } from '../../ui/IconButton/IconButton';
import { Tooltip } from '../../ui/Tooltip/Tooltip';
import {
  goalCache,
  goalDetails,
  goalLabel,
  GOAL_POLL_MS,
  popoverPlace,
  readGoalState,
  type GoalState,
} from './goalState';
import './GoalChip.css';

export interface GoalChipProps {
  sessionId: string;
  compact?: boolean;
  /** After a resume: sends the prompt that lets the agent carry on. */
  onResumed?: () => void;
}

const POPOVER_WIDTH = 256;

/** The goal of a conversation, with pause, resume and clear; hidden while it has none. */
export function GoalChip({ sessionId, compact = false, onResumed }: GoalChipProps) {
  const { t } = useTranslation('session');
  // What the chip last heard, by conversation: another conversation starts from the cache, closed.
  const [heard, setHeard] = useState<{ sessionId: string; goal: GoalState | null } | null>(null);
  const [openFor, setOpenFor] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const goal = heard?.sessionId === sessionId ? heard.goal : (goalCache.get(sessionId) ?? null);
  const open = openFor === sessionId;
  const setOpen = useCallback((next: boolean) => setOpenFor(next ? sessionId : null), [sessionId]);

  const remember = useCallback((id: string, value: GoalState | null) => {
    goalCache.set(id, value);
    setHeard({ sessionId: id, goal: value });
  }, []);

  useEffect(() => {
    let stopped = false;
    const poll = () =>
      void goalState(sessionId).then((value) => {
        if (!stopped) remember(sessionId, readGoalState(value));
      });
    poll();
    const timer = setInterval(poll, GOAL_POLL_MS);
    return () => {
      stopped = true;
      clearInterval(timer);
    };
  }, [sessionId, remember]);

  const act = async (action: 'pause' | 'resume' | 'clear') => {
    setBusy(true);
    try {
      const answer = readGoalState(await goalUpdate(sessionId, action));
      remember(sessionId, answer);
      if (action === 'resume') onResumed?.();
    } catch {
      // The next poll shows how things stand.
    } finally {
      setBusy(false);
    }
  };

  if (!goal) return null;
  const { label, tone } = goalLabel(goal);
  const labelText =
    label.key === 'autoTurn'
      ? t('goal.label.autoTurn', { count: label.count })
      : t(`goal.label.${label.key}`);
  const active = goal.status === 'active';
  const tooltip = [t('goal.tooltip', { objective: goal.objective }), ...goalDetails(goal)].join(
    '\n',
  );
  const actions = (
    <>
      {active && (
        <IconButton
          size="sm"
          label={t('goal.pause')}
          icon={<Pause />}
          disabled={busy}
          onClick={() => void act('pause')}
        />
      )}
      {goal.status === 'paused' && (
        <IconButton
          size="sm"
          label={t('goal.resume')}
          icon={<Play />}
          disabled={busy}
          onClick={() => void act('resume')}
        />
      )}
      <IconButton
        size="sm"
        label={t('goal.clear')}
        icon={<X />}
        disabled={busy}
        onClick={() => void act('clear')}
      />
    </>
  );

  if (compact) {
    return (
      <CompactGoal
        label={t('goal.compact', { label: labelText })}
        tone={tone}
        active={active}
        open={open}
        onOpenChange={setOpen}
      >
        <div className="goal-chip__popover-head">
          <Target aria-hidden />
          <span className="goal-chip__label" data-tone={tone}>
            {labelText}
          </span>
          <span className="goal-chip__actions">{actions}</span>
        </div>
        <p className="goal-chip__objective-full">{goal.objective}</p>
        {goalDetails(goal).map((line) => (
          <p key={line} className="goal-chip__detail">
            {line}
          </p>
        ))}
      </CompactGoal>
    );
  }

  return (
    <div className="goal-chip" data-tone={tone} data-goal-status={goal.status}>
      <Tooltip label={<span className="goal-chip__tooltip">{tooltip}</span>}>
        <span className="goal-chip__summary" tabIndex={0}>
          <Target aria-hidden />
          <span className="goal-chip__objective">{goal.objective}</span>
          <span className="goal-chip__label" data-tone={tone}>
            {labelText}
          </span>
          {active && <span className="goal-chip__pulse" aria-hidden />}
        </span>
      </Tooltip>
      <span className="goal-chip__actions">{actions}</span>
    </div>
  );
}

function CompactGoal({
  label,
  tone,
  active,
  open,
  onOpenChange,
  children,
}: {
  label: string;
  tone: string;
  active: boolean;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  children: React.ReactNode;
}) {
  const button = useRef<HTMLButtonElement>(null);
  const popover = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<{ left: number; top: number; width: number } | null>(null);

  useLayoutEffect(() => {
    if (!open) return;
    const update = () => {
      const box = button.current?.getBoundingClientRect();
      if (!box) return;
      const height = popover.current?.offsetHeight ?? 0;
      setPlace(
        popoverPlace(
          box,
          { width: POPOVER_WIDTH, height },
          { width: window.innerWidth, height: window.innerHeight },
        ),
      );
    };
    update();
    const outside = (event: Event) => {
      const target = event.target as Node;
      if (!popover.current?.contains(target) && !button.current?.contains(target))
        onOpenChange(false);
    };
    const escape = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onOpenChange(false);
    };
    window.addEventListener('resize', update);
    window.addEventListener('scroll', update, true);
    document.addEventListener('mousedown', outside);
    document.addEventListener('touchstart', outside);
    document.addEventListener('keydown', escape);
    return () => {
      window.removeEventListener('resize', update);
      window.removeEventListener('scroll', update, true);
      document.removeEventListener('mousedown', outside);
      document.removeEventListener('touchstart', outside);
      document.removeEventListener('keydown', escape);
    };
  }, [open, onOpenChange]);

  return (
    <>
      <Tooltip label={label}>
        <button
          ref={button}
          type="button"
          className="goal-chip__round"
          data-tone={tone}
          aria-label={label}
          aria-expanded={open}
          onClick={() => onOpenChange(!open)}
        >
          <Target aria-hidden />
          {active && <span className="goal-chip__pulse goal-chip__pulse--corner" aria-hidden />}
        </button>
      </Tooltip>
      {open && (
        <div
          ref={popover}
          className="goal-chip__popover"
          role="dialog"
          aria-label={label}
          style={
            place
              ? { left: place.left, top: place.top, width: place.width }
              : { visibility: 'hidden' }
          }
        >
          {children}
        </div>
      )}
    </>
  );
}
