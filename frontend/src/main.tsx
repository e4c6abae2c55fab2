import '@fontsource/jetbrains-mono/400.css';
import '@fontsource/jetbrains-mono/500.css';
import './styles/tokens.css';
import './styles/global.css';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { createBrowserRouter } from 'react-router';
import { App } from './App';
import { takeRestartMark } from './components/AppShell/pageRestart';
import { captureGatewayToken, installUnauthorizedHook } from './bridge/gateway';
import { runMode } from './bridge/runMode';
import { languageReady, setupI18n } from './i18n';
import { routes } from './routes';
import { usePreferencesStore } from './stores/preferences';

const locale = usePreferencesStore.getState().locale;
setupI18n(locale);
// Before the router reads the address, so the token never enters its history.
captureGatewayToken();
takeRestartMark();
const router = createBrowserRouter(routes);
installUnauthorizedHook();
document.documentElement.toggleAttribute('data-tamsu-desktop', runMode.desktopApp);

const root = document.getElementById('root');
if (!root) throw new Error('index.html has no #root element');

void languageReady(locale).then(() =>
  createRoot(root).render(
    <StrictMode>
      <App router={router} />
    </StrictMode>,
  ),
);
