import './AppShell.css';
import { lazy, Suspense, useEffect, useState } from 'react';
import { getGatewayToken, onUnauthorized } from '../../bridge/gateway';
import { runMode } from '../../bridge/runMode';
import { useSignInStore } from '../../stores/signIn';
// In the first script: signed out, it is the first paint, which a chunk of its own would hold
// back by a load and by React's pause before it reveals what a Suspense boundary waited for.
import { SignInScreen } from '../../screens/SignInScreen/SignInScreen';

const TokenScreen = lazy(() =>
  import('../../screens/TokenScreen/TokenScreen').then((module) => ({
    default: module.TokenScreen,
  })),
);
// The workspace, its stores and the agent's client are a chunk of their own: a window that opens
// on the sign-in screen does not parse them before drawing it.
const Workspace = lazy(() =>
  import('./Workspace').then((module) => ({ default: module.Workspace })),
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
  // The shell's empty frame while its chunk loads, so the window does not go blank and back.
  return (
    <Suspense fallback={<div className="app-shell" />}>
      <Workspace />
    </Suspense>
  );
}
