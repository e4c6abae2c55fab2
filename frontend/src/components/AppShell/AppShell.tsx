import './AppShell.css';
import { useEffect } from 'react';
import { Outlet } from 'react-router';
import { useSessionStore } from '../../stores/session';

export function AppShell() {
  // The agent runtime is started once the main screens show.
  useEffect(() => {
    void useSessionStore.getState().bootstrap();
  }, []);
  return (
    <div className="app-shell">
      <Outlet />
    </div>
  );
}
