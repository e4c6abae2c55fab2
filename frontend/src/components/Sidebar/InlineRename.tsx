import { useEffect, useRef } from 'react';

/**
 * A field over a row that takes the focus with its text selected. Enter submits and Escape
 * cancels; leaving the field does what `onLeave` says.
 */
export function InlineRename({
  value,
  label,
  onSubmit,
  onCancel,
  onLeave = 'cancel',
}: {
  value: string;
  label: string;
  onSubmit: (text: string) => void;
  onCancel: () => void;
  onLeave?: 'cancel' | 'submit';
}) {
  const field = useRef<HTMLInputElement>(null);
  const done = useRef(false);
  useEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, []);
  const finish = (submit: boolean) => {
    if (done.current) return;
    done.current = true;
    if (submit) onSubmit(field.current?.value ?? value);
    else onCancel();
  };
  return (
    <input
      ref={field}
      className="inline-rename"
      aria-label={label}
      defaultValue={value}
      onClick={(event) => event.stopPropagation()}
      onKeyDown={(event) => {
        event.stopPropagation();
        if (event.key === 'Enter') finish(true);
        else if (event.key === 'Escape') finish(false);
      }}
      onBlur={() => finish(onLeave === 'submit')}
    />
  );
}
