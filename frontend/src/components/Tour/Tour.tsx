import './Tour.css';
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation } from 'react-router';
import {
  holeAround,
  placeCard,
  visiblePart,
  type Box,
  type TourSide,
} from '../../core/tourPlacement';
import { useSessionStore } from '../../stores/session';
import { tourDone, TOUR_STEPS, useTourStore } from '../../stores/tour';
import { Button } from '../Button/Button';
import { paintedBox } from '../ZoomProvider/paintedBox';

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
const MEASURE_MS = 300;
const WELCOME_WIDTH = 440;
const STEP_WIDTH = 340;

// Target names are the tour's own constants, never outside text.
const findTarget = (name: string) => document.querySelector<HTMLElement>(`[data-tour="${name}"]`);

const boxOf = (rect: DOMRect): Box => ({
  left: rect.left,
  top: rect.top,
  width: rect.width,
  height: rect.height,
});

/**
 * The part of the element that can be seen, cut by every clipping ancestor and the window, where it
 * is painted: a conversation column scaled by its text size reports smaller boxes in the window.
 */
export function visibleBox(element: HTMLElement): Box | null {
  const clips: Box[] = [];
  for (
    let parent = element.parentElement;
    parent && parent !== document.body;
    parent = parent.parentElement
  ) {
    const style = getComputedStyle(parent);
    const clipsX = (style.overflowX || style.overflow) !== 'visible';
    const clipsY = (style.overflowY || style.overflow) !== 'visible';
    if (!clipsX && !clipsY) continue;
    const rect = paintedBox(parent);
    clips.push({
      left: clipsX ? rect.left : -1e6,
      top: clipsY ? rect.top : -1e6,
      width: clipsX ? rect.width : 2e6,
      height: clipsY ? rect.height : 2e6,
    });
  }
  return visiblePart(boxOf(paintedBox(element)), clips, {
    width: window.innerWidth,
    height: window.innerHeight,
  });
}

const sameBox = (a: Box | null, b: Box | null) =>
  a === b ||
  (!!a &&
    !!b &&
    a.left === b.left &&
    a.top === b.top &&
    a.width === b.width &&
    a.height === b.height);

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
  // undefined: not measured yet; null: measured and not visible.
  const [hole, setHole] = useState<Box | null | undefined>(current ? undefined : null);
  const [windowSize, setWindowSize] = useState({
    width: window.innerWidth,
    height: window.innerHeight,
  });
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

  useEffect(() => {
    if (!current) return;
    let last: Box | null | undefined;
    const measure = () => {
      const size = { width: window.innerWidth, height: window.innerHeight };
      setWindowSize((was) => (was.width === size.width && was.height === size.height ? was : size));
      const target = findTarget(current.target);
      const box = target ? visibleBox(target) : null;
      const next = box ? holeAround(box, size) : null;
      if (last !== undefined && sameBox(last, next)) return;
      last = next;
      setHole(next);
    };
    if (current.scroll)
      findTarget(current.target)?.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    measure();
    const timer = setInterval(measure, MEASURE_MS);
    window.addEventListener('resize', measure);
    return () => {
      clearInterval(timer);
      window.removeEventListener('resize', measure);
    };
  }, [current]);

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
        <div className="tour__actions">
          {step === 0 && (
            <>
              <span className="tour__dots" aria-hidden>
                {Array.from({ length: TOUR_STEPS + 1 }, (_, n) => (
                  <span key={n} data-on={n === 0 || undefined} />
                ))}
              </span>
              <Button variant="ghost" onClick={() => tour().close()}>
                {t('tour.later')}
              </Button>
              <Button ref={lastButton} variant="primary" onClick={() => tour().next()}>
                {t('tour.start')}
              </Button>
            </>
          )}
          {step > 0 && step < TOUR_STEPS && (
            <>
              <Button variant="ghost" className="tour__skip" onClick={() => tour().close()}>
                {t('tour.skip')}
              </Button>
              <Button onClick={() => tour().previous()}>{t('tour.back')}</Button>
              <Button ref={lastButton} variant="primary" onClick={() => tour().next()}>
                {t('tour.next')}
              </Button>
            </>
          )}
          {step === TOUR_STEPS && (
            <>
              <Button onClick={() => tour().previous()}>{t('tour.back')}</Button>
              {starterShown ? (
                <>
                  <Button onClick={() => tour().close()}>{t('tour.done')}</Button>
                  <Button ref={lastButton} variant="primary" onClick={runExample}>
                    {t('tour.runExample')}
                  </Button>
                </>
              ) : (
                <Button ref={lastButton} variant="primary" onClick={() => tour().close()}>
                  {t('tour.done')}
                </Button>
              )}
            </>
          )}
        </div>
      </div>
    </div>
  );
}
