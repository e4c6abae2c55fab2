import './AppShell.css';
import { Outlet } from 'react-router';

export function AppShell() {
  return (
    <div className="app-shell">
      <Outlet />
    </div>
  );
}
