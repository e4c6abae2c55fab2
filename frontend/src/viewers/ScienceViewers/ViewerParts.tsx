// Pieces every scientific viewer shares: the header strip, the readout footer, the read error and
// a segmented choice of options.
import { TriangleAlert } from 'lucide-react';
import type { ReactNode } from 'react';
import './ScienceViewers.css';

/** A number to the given significant digits, without trailing zeros. */
export function significant(value: number, digits: number): string {
  return Number.isFinite(value) ? String(Number(value.toPrecision(digits))) : String(value);
}

/** The error text of a failed read: the message, or null when there is none. */
export function errorMessage(error: unknown): string | null {
  const message = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  return message === '' ? null : message;
}

export function ViewerFailure({ text }: { text: string }) {
  return (
    <div className="science-viewer__failure" role="alert">
      <TriangleAlert aria-hidden="true" />
      <p>{text}</p>
    </div>
  );
}

export function ViewerFrame({
  title,
  meta,
  controls,
  footer,
  dark,
  label,
  children,
}: {
  title: string;
  meta: ReactNode;
  controls?: ReactNode;
  footer: ReactNode;
  dark?: string;
  label: string;
  children: ReactNode;
}) {
  return (
    <div
      className="science-viewer"
      data-dark={dark ? '' : undefined}
      style={dark ? { background: dark } : undefined}
      aria-label={label}
      role="figure"
    >
      <div className="science-viewer__header">
        <span className="science-viewer__title">{title}</span>
        <span className="science-viewer__meta">{meta}</span>
        <span className="science-viewer__spacer" />
        {controls}
      </div>
      <div className="science-viewer__stage">{children}</div>
      <div className="science-viewer__footer" role="status">
        {footer}
      </div>
    </div>
  );
}

export function Choice<T extends string>({
  options,
  value,
  label,
  text,
  onChange,
}: {
  options: readonly T[];
  value: T;
  label: string;
  text: (option: T) => string;
  onChange: (option: T) => void;
}) {
  return (
    <div className="science-viewer__choice" role="group" aria-label={label}>
      {options.map((option) => (
        <button
          key={option}
          type="button"
          aria-pressed={option === value}
          className="science-viewer__option"
          onClick={() => onChange(option)}
        >
          {text(option)}
        </button>
      ))}
    </div>
  );
}

/** Grid lines at 0, ¼, ½, ¾ and 1 of a range. */
export const QUARTERS = [0, 0.25, 0.5, 0.75, 1];

/** Where the pointer is in a chart's own units, from the drawn size of its SVG. */
export function chartPoint(
  event: { clientX: number; clientY: number; currentTarget: Element },
  width: number,
  height: number,
): { x: number; y: number } {
  const box = event.currentTarget.getBoundingClientRect();
  return {
    x: ((event.clientX - box.left) / (box.width || 1)) * width,
    y: ((event.clientY - box.top) / (box.height || 1)) * height,
  };
}
