import './ConfirmDialog.css';
import { useEffect, useRef } from 'react';
import { createPortal } from 'react-dom';
import { useTranslation } from 'react-i18next';
import { useConfirmStore } from '../../stores/confirm';
import { Button } from '../../ui/Button/Button';

/** Asks before a destructive action; over the whole window, or over the pane that hosts it. */
export function ConfirmDialog() {
  const { t } = useTranslation();
  const request = useConfirmStore((state) => state.request);
  const paneHost = useConfirmStore((state) => state.paneHost);
  const settle = useConfirmStore((state) => state.settle);
  const cancel = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (!request) return;
    // A menu that asked hands the focus back to its trigger as it closes; Cancel takes it after.
    const focus = setTimeout(() => cancel.current?.focus());
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopPropagation();
      settle(false);
    };
    window.addEventListener('keydown', onKey, true);
    return () => {
      clearTimeout(focus);
      window.removeEventListener('keydown', onKey, true);
    };
  }, [request, settle]);

  if (!request) return null;
  const inPane = request.scope === 'pane' && paneHost !== null;
  const dialog = (
    <div
      className={`confirm ${inPane ? 'confirm--pane' : 'confirm--window'}`}
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) settle(false);
      }}
    >
      <div className="confirm__card" role="alertdialog" aria-label={request.title} aria-modal>
        <h2 className="confirm__title">{request.title}</h2>
        <p className="confirm__body">{request.body}</p>
        {request.details && request.details.length > 0 && (
          <div className="confirm__details" tabIndex={0}>
            {request.details.map((detail) => (
              <section key={detail.heading}>
                <h3 className="confirm__detail-heading">{detail.heading}</h3>
                <ul className="confirm__detail-items">
                  {detail.items.map((item, index) => (
                    <li key={index}>{item}</li>
                  ))}
                </ul>
              </section>
            ))}
          </div>
        )}
        <div className="confirm__actions">
          <Button ref={cancel} autoFocus onClick={() => settle(false)}>
            {t('actions.cancel')}
          </Button>
          <Button
            variant={request.tone === 'accent' ? 'primary' : 'danger'}
            onClick={() => settle(true)}
          >
            {request.confirmLabel}
          </Button>
        </div>
      </div>
    </div>
  );
  return createPortal(dialog, inPane ? paneHost : document.body);
}
