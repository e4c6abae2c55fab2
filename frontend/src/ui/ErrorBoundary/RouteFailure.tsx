import { useRouteError } from 'react-router';
import { BoundaryFallback } from './ErrorBoundary';

/** What the router shows when even the frame failed to draw: the reason and a reload. */
export function RouteFailure() {
  const error = useRouteError();
  return <BoundaryFallback kind="app" error={error} onRetry={() => window.location.reload()} />;
}
