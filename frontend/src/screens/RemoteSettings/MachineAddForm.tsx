import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { errorText } from '../../bridge/channel';
import { addComputeMachine } from '../../bridge/commands';
import { Button } from '../../ui/Button/Button';

/** Adds a machine by its ssh host, offering the hosts the ssh config names. */
export function MachineAddForm({
  suggestions,
  onAdded,
}: {
  suggestions: readonly string[];
  onAdded: () => Promise<void>;
}) {
  const { t } = useTranslation('settings');
  const [hostText, setHostText] = useState('');
  const [adding, setAdding] = useState(false);
  const [addError, setAddError] = useState<string | null>(null);

  const add = async () => {
    const host = hostText.trim();
    if (!host || adding) return;
    setAdding(true);
    setAddError(null);
    try {
      await addComputeMachine(host);
      setHostText('');
      await onAdded();
    } catch (error) {
      setAddError(errorText(error));
    } finally {
      setAdding(false);
    }
  };

  return (
    <>
      <form
        className="machine-add"
        onSubmit={(event) => {
          event.preventDefault();
          void add();
        }}
      >
        <input
          className="machine-add__field"
          list="compute-host-suggestions"
          value={hostText}
          aria-label={t('compute.hostLabel')}
          placeholder={
            suggestions.length > 0
              ? t('compute.placeholderHosts', { count: suggestions.length })
              : t('compute.placeholder')
          }
          autoComplete="off"
          spellCheck={false}
          onChange={(event) => setHostText(event.target.value)}
        />
        <datalist id="compute-host-suggestions">
          {suggestions.map((host) => (
            <option key={host} value={host} />
          ))}
        </datalist>
        <Button type="submit" variant="primary" size="sm" disabled={adding || !hostText.trim()}>
          {adding ? t('compute.adding') : t('compute.add')}
        </Button>
      </form>
      {addError && (
        <p className="machine-add__error" role="alert">
          {addError}
        </p>
      )}
    </>
  );
}
