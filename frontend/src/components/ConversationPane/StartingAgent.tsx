import { Check, Loader2 } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { StartStep } from '../../agent/connectionTypes';

/** After this long the start is no longer ordinary, and the user is told what to try. */
export const START_HINT_MS = 20000;

const STEPS: readonly StartStep[] = ['launching', 'connecting'];

/** What the main area shows while the agent's first start runs: the steps, and later the hints. */
export function StartingAgent({ step }: { step: StartStep }) {
  const { t } = useTranslation('session');
  const [long, setLong] = useState(false);
  useEffect(() => {
    const timer = setTimeout(() => setLong(true), START_HINT_MS);
    return () => clearTimeout(timer);
  }, []);
  const reached = STEPS.indexOf(step);
  return (
    <section className="starting-agent" role="status" aria-labelledby="starting-agent-title">
      <h2 id="starting-agent-title" className="starting-agent__title">
        {t('live.startingAgent.title')}
      </h2>
      <ol className="starting-agent__steps">
        {STEPS.map((name, index) => (
          <li
            key={name}
            className="starting-agent__step"
            data-state={index < reached ? 'done' : index === reached ? 'current' : 'next'}
          >
            {index < reached ? (
              <Check aria-hidden />
            ) : index === reached ? (
              <Loader2 className="spin" aria-hidden />
            ) : (
              <span className="starting-agent__dot" aria-hidden />
            )}
            {t(`live.startingAgent.steps.${name}`)}
          </li>
        ))}
      </ol>
      {long && (
        <div className="starting-agent__hint" data-start-hint>
          <p>{t('live.startingAgent.slowTitle')}</p>
          <ul>
            <li>{t('live.startingAgent.tryWait')}</li>
            <li>{t('live.startingAgent.tryRestart')}</li>
          </ul>
        </div>
      )}
    </section>
  );
}
