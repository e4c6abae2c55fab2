import { useEffect } from 'react';
import { useSessionStore } from '../stores/session';

/** Reloads the agent catalogue each time the connection becomes ready while the caller is shown. */
export function useCatalogWhenReady(): boolean {
  const connected = useSessionStore((state) => state.status === 'ready');
  useEffect(() => {
    if (connected) void useSessionStore.getState().loadCatalog();
  }, [connected]);
  return connected;
}
