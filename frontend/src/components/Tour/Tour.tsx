import './Tour.css';
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation } from 'react-router';
import { placeCard, type Box, type TourSide } from '../../core/tourPlacement';
import { useSessionStore } from '../../stores/session';
import { tourDone, TOUR_STEPS, useTourStore } from '../../stores/tour';
import { findTarget, visibleBox } from './tourTargets';
import { TourActions } from './TourActions';
import { useTargetHole } from './useTargetHole';

interface Step {
  id: string;
  target: string;
  side: TourSide;
  scroll: boolean;
}

const STEPS: Step[] = [
  { id: 'composer', target: 'composer-input', side: 'top', scroll: false },
  { id: 'attach', target: 'composer-attach', side: 'top', scroll: false },
  { id: 'mode', target: 'composer-mode', side: 'top', scroll: false },
  { id: 'approval', target: 'composer-approval', side: 'top', scroll: false },
  { id: 'sidebar', target: 'sidebar', side: 'right', scroll: false },
  { id: 'starters', target: 'starter-example-airway', side: 'top', scroll: true },
];

const AUTO_START_MS = 500;
const WELCOME_WIDTH = 440;
const STEP_WIDTH = 340;

function useAutoStart(narrow: boolean) {
  const { pathname } = useLocation();
  const open = useTourStore((state) => state.open);
  useEffect(() => {
    if (!pathname.startsWith('/live') || narrow || open || tourDone()) return;
    const timer = setInterval(() => {
      // While the agent starts, its starting state is what the user should read, and the screen
      // below the tour is still moving.
      if (useSessionStore.getState().startStep !== null) return;
      const input = findTarget('composer-input');
      if (!input || !visibleBox(input)) return;
      clearInterval(timer);
      if (!tourDone() && !useTourStore.getState().open) useTourStore.getState().start();
    }, AUTO_START_MS);
    return () => clearInterval(timer);
  }, [pathname, narrow, open]);
}

/** The guided tour over the interface; it starts by itself the first time. */
export function Tour({ narrow }: { narrow: boolean }) {
  useAutoStart(narrow);
  const open = useTourStore((state) => state.open);
  const step = useTourStore((state) => state.step);
  if (!open) return null;
  return <TourCard key={step} step={step} />;
}

const HOLE_RADIUS = 12;

/**
 * The dimmed window with the spotlight cut out of it. The cut-out is a path of its own: a spread
 * shadow around the hole is not drawn by every engine the window uses.
 */
function TourShade({ hole, size }: { hole: Box | null; size: { width: number; height: number } }) {
  const outer = `M0 0H${size.width}V${size.height}H0Z`;
  return (
    <>
      <svg
        className="tour__shade"
        width={size.width}
        height={size.height}
        viewBox={`0 0 ${size.width} ${size.height}`}
        aria-hidden
      >
        <path fillRule="evenodd" d={hole ? `${outer} ${roundedBox(hole, HOLE_RADIUS)}` : outer} />
      </svg>
      {hole && (
        <div
          className="tour__hole"
          style={{ left: hole.left, top: hole.top, width: hole.width, height: hole.height }}
        />
      )}
    </>
  );
}

function roundedBox({ left, top, width, height }: Box, radius: number): string {
  const r = Math.min(radius, width / 2, height / 2);
  const right = left + width;
  const bottom = top + height;
  return (
    `M${left + r} ${top}H${right - r}A${r} ${r} 0 0 1 ${right} ${top + r}` +
    `V${bottom - r}A${r} ${r} 0 0 1 ${right - r} ${bottom}` +
    `H${left + r}A${r} ${r} 0 0 1 ${left} ${bottom - r}` +
    `V${top + r}A${r} ${r} 0 0 1 ${left + r} ${top}Z`
  );
}

function TourCard({ step }: { step: number }) {
  const { t } = useTranslation('pages');
  const tour = useTourStore.getState;
  const current = step > 0 ? STEPS[step - 1] : undefined;
  const { hole, windowSize } = useTargetHole(current);
  const [cardHeight, setCardHeight] = useState(0);
  const card = useRef<HTMLDivElement>(null);
  const lastButton = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopImmediatePropagation();
      tour().close();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [tour]);

  useLayoutEffect(() => {
    const element = card.current;
    if (!element) return;
    const observer = new ResizeObserver(() => setCardHeight(element.offsetHeight));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  const measured = hole !== undefined;
  useEffect(() => {
    if (measured) lastButton.current?.focus();
  }, [measured]);

  const width = Math.min(step === 0 ? WELCOME_WIDTH : STEP_WIDTH, windowSize.width - 24);
  const place = placeCard(
    hole ?? null,
    current?.side ?? 'top',
    { width, height: cardHeight },
    windowSize,
  );
  const starterShown = current?.id === 'starters' && !!hole;
  const textKey = current ? `tour.steps.${current.id}` : 'tour.welcome';
  const body =
    current?.id === 'starters'
      ? t(starterShown ? 'tour.steps.starters.body' : 'tour.steps.starters.bodyHidden')
      : t(`${textKey}.body`);

  const runExample = () => {
    tour().close();
    findTarget('starter-example-airway')?.click();
  };

  return (
    <div className="tour" role="dialog" aria-modal aria-label={t(`${textKey}.title`)}>
      <TourShade hole={hole ?? null} size={windowSize} />
      <div
        ref={card}
        className="tour__card"
        data-arrow={place.arrow?.edge}
        style={{
          width,
          left: place.left,
          top: place.top,
          visibility: hole === undefined || cardHeight === 0 ? 'hidden' : 'visible',
        }}
      >
        {place.arrow && (
          <span
            className={`tour__arrow tour__arrow--${place.arrow.edge}`}
            style={
              place.arrow.edge === 'left'
                ? { top: place.arrow.offset }
                : { left: place.arrow.offset }
            }
          />
        )}
        {current && (
          <p className="tour__count">{t('tour.stepOf', { current: step, total: TOUR_STEPS })}</p>
        )}
        <h2 className="tour__title">{t(`${textKey}.title`)}</h2>
        <p className="tour__body">{body}</p>
        <TourActions
          step={step}
          starterShown={starterShown}
          lastButton={lastButton}
          onRunExample={runExample}
        />
      </div>
    </div>
  );
}
