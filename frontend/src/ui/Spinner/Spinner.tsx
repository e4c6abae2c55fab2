import './Spinner.css';

/** A small turning ring; the text beside it says what is going on. */
export function Spinner({ size = 14 }: { size?: number }) {
  return <span className="spinner" style={{ width: size, height: size }} aria-hidden />;
}
