import './AppShell.css';
import { PanelLeftOpen } from 'lucide-react';
import { lazy, Suspense, useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Outlet, useLocation, useNavigate } from 'react-router';
import { jupyterStatus, logDebug, startJupyter } from '../../bridge/commands';
import { getGatewayToken, onUnauthorized } from '../../bridge/gateway';
import { runMode } from '../../bridge/runMode';
import { useNarrowLayout } from '../../hooks/useNarrowLayout';
import { usePreferencesStore } from '../../stores/preferences';
import { useConnectorSetupStore } from '../../stores/connectorSetup';
import { useSessionStore } from '../../stores/session';
import { useSignInStore } from '../../stores/signIn';
import { startTurnWatchers } from '../../stores/turnWatchers';
import { ConfirmDialog } from '../ConfirmDialog/ConfirmDialog';
import { DragGhost } from '../DragGhost/DragGhost';
import { ErrorBoundary } from '../../ui/ErrorBoundary/ErrorBoundary';
import { FinishedTracker } from '../Inbox/FinishedTracker';
import { IconButton } from '../../ui/IconButton/IconButton';
// In the first script: signed out, it is the first paint, which a chunk of its own would hold
// back by a load and by React's pause before it reveals what a Suspense boundary waited for.
import { SignInScreen } from '../../screens/SignInScreen/SignInScreen';
import { Sidebar } from '../Sidebar/Sidebar';
import { Toaster } from '../Toaster/Toaster';
import { useShellShortcuts } from './useShellShortcuts';
import { sidebarShortcut, useShellBehaviour } from './useShellBehaviour';
import { usePaneStreams } from './usePaneStreams';
import { useFolderTrustPrompt } from './useFolderTrustPrompt';
import { useWatchNotice } from './useWatchNotice';
import { takeRestartNotice } from './pageRestart';
import { showSuccessToast } from '../../stores/toasts';
import { useSshStore } from '../../stores/ssh';
import { startUpdateSchedule } from '../../stores/updates';

// What shows only on a rare screen or when asked for loads after the first paint, in chunks of
// its own, so the page's first script stays small.
const CommandPalette = lazy(() =>
  import('../CommandPalette/CommandPalette').then((module) => ({ default: module.CommandPalette })),
);
const JumpPalette = lazy(() =>
  import('../JumpPalette/JumpPalette').then((module) => ({ default: module.JumpPalette })),
);
const TokenScreen = lazy(() =>
  import('../../screens/TokenScreen/TokenScreen').then((module) => ({
    default: module.TokenScreen,
  })),
);
const Tour = lazy(() => import('../Tour/Tour').then((module) => ({ default: module.Tour })));
const LinkMenu = lazy(() =>
  import('../LinkMenu/LinkMenu').then((module) => ({ default: module.LinkMenu })),
);
const SshSignInDialog = lazy(() =>
  import('../SshSignInDialog/SshSignInDialog').then((module) => ({
    default: module.SshSignInDialog,
  })),
);
// Its readings come from the back end after the first paint anyway.
const StatusBar = lazy(() =>
  import('../StatusBar/StatusBar').then((module) => ({ default: module.StatusBar })),
);
const UpdateNotice = lazy(() =>
  import('../UpdateNotice/UpdateNotice').then((module) => ({ default: module.UpdateNotice })),
);

/** What the main window shows at all: the token or sign-in screen until the user may work. */
export function AppShell() {
  const status = useSignInStore((state) => state.status);
  const [hasToken, setHasToken] = useState(() => !runMode.browserMode || !!getGatewayToken());

  useEffect(() => {
    if (runMode.desktopApp) void useSignInStore.getState().refresh();
  }, []);

  useEffect(() => {
    if (!runMode.browserMode) return;
    onUnauthorized(() => setHasToken(false));
    return () => onUnauthorized(null);
  }, []);

  if (runMode.browserMode && !hasToken)
    return (
      <Suspense>
        <TokenScreen onConnected={() => setHasToken(true)} />
      </Suspense>
    );
  if (runMode.desktopApp && status === 'unknown') return null;
  if (runMode.desktopApp && status === 'signedOut') return <SignInScreen />;
  return <Workspace />;
}

function startServices(): void {
  void useSessionStore.getState().bootstrap();
  void useSshStore.getState().init();
  if (!runMode.desktopApp) return;
  startUpdateSchedule();
  void (async () => {
    try {
      const jupyter = (await jupyterStatus()) as { installed?: unknown; running?: unknown } | null;
      if (jupyter?.installed === true && jupyter.running !== true) await startJupyter();
    } catch {
      // The notebooks screen offers to start it again.
    }
  })();
}

/** The application: sidebar, routed content, and the overlays every screen shares. */
function Workspace() {
  const { t } = useTranslation('nav');
  const narrow = useNarrowLayout();
  const collapsed = usePreferencesStore((state) => state.sidebarCollapsed);
  const { pathname } = useLocation();
  const navigate = useNavigate();

  useEffect(startServices, []);
  useEffect(() => {
    if (!takeRestartNotice()) return;
    showSuccessToast(t('errors:pageRestarted'));
    void logDebug('page reloaded after its process ended');
  }, [t]);
  useEffect(startTurnWatchers, []);
  useEffect(() => useConnectorSetupStore.getState().listen(), []);
  useShellShortcuts(narrow, (path) => void navigate(path));
  useShellBehaviour(narrow);
  usePaneStreams();
  useFolderTrustPrompt();
  useWatchNotice();

  const ownBar = pathname.startsWith('/live') || pathname.startsWith('/example');
  const settingsRoute = pathname === '/settings' || pathname.startsWith('/settings/');
  const expand = () => usePreferencesStore.getState().setSidebarCollapsed(false);
  const expandLabel = t('sidebar.expandWithShortcut', { shortcut: sidebarShortcut() });
  const drawerOpen = narrow && !collapsed;

  return (
    <div className="app-shell" data-narrow={narrow || undefined}>
      <div className="app-shell__row">
        <Sidebar narrow={narrow} />
        {drawerOpen && (
          <div
            className="app-shell__backdrop"
            aria-hidden
            onClick={() => usePreferencesStore.getState().setSidebarCollapsed(true)}
          />
        )}
        <div className="app-shell__main">
          {!ownBar && narrow && (
            <div className="app-shell__topbar">
              <IconButton label={t('sidebar.expand')} icon={<PanelLeftOpen />} onClick={expand} />
            </div>
          )}
          {!ownBar && !narrow && collapsed && !settingsRoute && (
            <div className="app-shell__strip">
              <IconButton label={expandLabel} icon={<PanelLeftOpen />} onClick={expand} />
            </div>
          )}
          <ErrorBoundary kind="screen" resetKey={pathname}>
            <Outlet />
          </ErrorBoundary>
        </div>
        {runMode.desktopApp && (
          <Suspense>
            <UpdateNotice />
          </Suspense>
        )}
      </div>
      {runMode.desktopApp && (
        <Suspense fallback={<div className="status-bar-placeholder" aria-hidden="true" />}>
          <StatusBar />
        </Suspense>
      )}
      <Toaster />
      <ConfirmDialog />
      <DragGhost />
      <FinishedTracker narrow={narrow} />
      <Suspense>
        <CommandPalette />
        <JumpPalette narrow={narrow} />
        <Tour narrow={narrow} />
        <LinkMenu />
        <SshSignInDialog />
      </Suspense>
    </div>
  );
}
