/** A small coloured dot beside a state; the text beside it names the state. */
export function StatusDot({ tone }: { tone: 'ok' | 'error' | 'muted' }) {
  return <span className="settings-dot" data-tone={tone} aria-hidden />;
}
