import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { typedInRange } from '../../core/stallChoices';

const CUSTOM = 'custom';

/** A choice of offered numbers, or "Custom…" with a field held to `range`. */
export function ChoiceWithCustom({
  value,
  choices,
  range,
  label,
  choiceText,
  fieldLabel,
  onChange,
}: {
  value: number;
  choices: number[];
  range: { low: number; high: number };
  label: string;
  choiceText: (value: number) => string;
  fieldLabel: string;
  onChange: (value: number) => void;
}) {
  const { t } = useTranslation('settings');
  const [custom, setCustom] = useState(() => !choices.includes(value));
  const [typed, setTyped] = useState<string | null>(null);
  return (
    <>
      <select
        className="settings-select"
        aria-label={label}
        value={custom ? CUSTOM : String(value)}
        onChange={(event) => {
          const chosen = event.target.value;
          setCustom(chosen === CUSTOM);
          if (chosen !== CUSTOM) onChange(Number(chosen));
        }}
      >
        {choices.map((choice) => (
          <option key={choice} value={String(choice)}>
            {choiceText(choice)}
          </option>
        ))}
        <option value={CUSTOM}>{t('general.stall.custom')}</option>
      </select>
      {custom && (
        <input
          type="number"
          className="settings-input settings-input--number"
          aria-label={fieldLabel}
          placeholder={fieldLabel}
          min={range.low}
          max={range.high}
          value={typed ?? String(value)}
          onChange={(event) => {
            setTyped(event.target.value);
            onChange(typedInRange(event.target.value, range));
          }}
          onBlur={() => setTyped(null)}
        />
      )}
    </>
  );
}
