// One failure stays in its box: a turn, a viewer, a pane or a screen that throws while drawing
// shows what it was given as written, a short reason and a retry, and the rest of the page goes on.
import { AlertTriangle, RotateCcw } from 'lucide-react';
import { Component, type ErrorInfo, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { logDebug } from '../../bridge/shellCommands';
import { Button } from '../Button/Button';
import './ErrorBoundary.css';

export type BoundaryKind = 'turn' | 'viewer' | 'pane' | 'screen' | 'app';

/** The longest reason shown; a thrown text may be anything. */
const REASON_CHARS = 200;

export function shortReason(error: unknown): string {
  const text = error instanceof Error ? error.message : String(error);
  const line = text.split('\n', 1)[0]!.trim();
  return line.length > REASON_CHARS ? `${line.slice(0, REASON_CHARS)}…` : line;
}

export function BoundaryFallback({
  kind,
  error,
  raw,
  onRetry,
}: {
  kind: BoundaryKind;
  error: unknown;
  raw?: string | null | undefined;
  onRetry: () => void;
}) {
  const { t } = useTranslation('errors');
  return (
    <div className="error-box" data-kind={kind} role="alert">
      <div className="error-box__head">
        <AlertTriangle className="error-box__icon" aria-hidden />
        <div className="error-box__words">
          <p className="error-box__title">{t(`boundary.title.${kind}`)}</p>
          <p className="error-box__reason">
            {t('boundary.reason', {
              reason: shortReason(error),
              interpolation: { escapeValue: false },
            })}
          </p>
        </div>
        <Button size="sm" icon={<RotateCcw />} onClick={onRetry}>
          {kind === 'app' ? t('boundary.reload') : t('boundary.retry')}
        </Button>
      </div>
      {raw ? (
        <pre className="error-box__raw" aria-label={t('boundary.asWritten')}>
          {raw}
        </pre>
      ) : null}
    </div>
  );
}

interface BoundaryProps {
  kind: BoundaryKind;
  /** What the box was given, shown as written when it fails. */
  raw?: string | null | undefined;
  /** A new value clears the failure: the box draws what it is given now. */
  resetKey?: unknown;
  children: ReactNode;
}

interface BoundaryState {
  error: unknown;
  failed: boolean;
  resetKey: unknown;
}

export class ErrorBoundary extends Component<BoundaryProps, BoundaryState> {
  override state: BoundaryState = { error: null, failed: false, resetKey: this.props.resetKey };

  static getDerivedStateFromError(error: unknown): Partial<BoundaryState> {
    return { error, failed: true };
  }

  static getDerivedStateFromProps(
    props: BoundaryProps,
    state: BoundaryState,
  ): Partial<BoundaryState> | null {
    if (Object.is(props.resetKey, state.resetKey)) return null;
    return { error: null, failed: false, resetKey: props.resetKey };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    const where = info.componentStack?.trim().split('\n', 1)[0]?.trim() ?? '';
    void logDebug(`${this.props.kind} failed to draw: ${shortReason(error)} ${where}`);
  }

  private readonly retry = () => this.setState({ error: null, failed: false });

  override render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    return (
      <BoundaryFallback
        kind={this.props.kind}
        error={this.state.error}
        raw={this.props.raw}
        onRetry={this.retry}
      />
    );
  }
}
