// The buttons of the tour's card: start or put off the tour, move between its steps, and end it.
import type { RefObject } from 'react';
import { useTranslation } from 'react-i18next';
import { TOUR_STEPS, useTourStore } from '../../stores/tour';
import { Button } from '../../ui/Button/Button';

export function TourActions({
  step,
  starterShown,
  lastButton,
  onRunExample,
}: {
  step: number;
  starterShown: boolean;
  /** The button that takes the focus once the card is placed. */
  lastButton: RefObject<HTMLButtonElement | null>;
  onRunExample: () => void;
}) {
  const { t } = useTranslation('pages');
  const tour = useTourStore.getState;
  return (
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
              <Button ref={lastButton} variant="primary" onClick={onRunExample}>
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
  );
}
