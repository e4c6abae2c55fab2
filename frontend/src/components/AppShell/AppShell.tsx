import './AppShell.css';
import { useEffect } from 'react';
import { Outlet } from 'react-router';
import { runMode } from '../../bridge/runMode';
import { useSessionStore } from '../../stores/session';
import { LinkMenu } from '../LinkMenu/LinkMenu';

export function AppShell() {
  // The agent runtime is started once the main screens show. In browser mode the connection
  // waits for the gateway token screen, which checks the token first.
  useEffect(() => {
    if (!runMode.browserMode) void useSessionStore.getState().bootstrap();
  }, []);
  return (
    <div className="app-shell">
      <Outlet />
      <LinkMenu />
    </div>
  );
}
