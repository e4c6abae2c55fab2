import { lazy, Suspense, type ComponentType, type LazyExoticComponent } from 'react';
import { Navigate, type RouteObject } from 'react-router';
import { AppShell } from './components/AppShell/AppShell';
import { RouteFailure } from './ui/ErrorBoundary/RouteFailure';
import { FilesView } from './screens/FilesView/FilesView';
import { NotFound } from './screens/NotFound/NotFound';

// Each screen but Files is its own chunk, so the page's first script holds little beyond the shell.
// Loaded on demand, the Files screen in the desktop window dropped the first file chosen in it.
const ScreenView = lazy(() =>
  import('./screens/ScreenView/ScreenView').then((module) => ({ default: module.ScreenView })),
);
const HistoryScreen = lazy(() =>
  import('./screens/HistoryScreen/HistoryScreen').then((module) => ({
    default: module.HistoryScreen,
  })),
);
const ProjectsScreen = lazy(() =>
  import('./screens/ProjectsScreen/ProjectsScreen').then((module) => ({
    default: module.ProjectsScreen,
  })),
);
const DetachedViewer = lazy(() =>
  import('./viewers/DetachedViewer/DetachedViewer').then((module) => ({
    default: module.DetachedViewer,
  })),
);
const RunsScreen = lazy(() => import('./screens/Runs/RunsScreen'));
const SettingsPage = lazy(() => import('./screens/Settings/SettingsPage'));
const SkillsScreen = lazy(() => import('./screens/SkillsScreen/SkillsScreen'));
const AgentsScreen = lazy(() => import('./screens/AgentsScreen/AgentsScreen'));
const NotebooksScreen = lazy(() => import('./screens/NotebooksScreen/NotebooksScreen'));

function screen(Screen: LazyExoticComponent<ComponentType>) {
  return (
    <Suspense>
      <Screen />
    </Suspense>
  );
}

const toLive = <Navigate to="/live" replace />;
// Only a failure of the frame itself reaches the router; screens, panes and turns keep theirs.
const failure = <RouteFailure />;
const live = screen(ScreenView);
const settings = screen(SettingsPage);

export const routes: RouteObject[] = [
  { path: '/detached', element: screen(DetachedViewer), errorElement: failure },
  {
    path: '/',
    element: <AppShell />,
    errorElement: failure,
    children: [
      { index: true, element: toLive },
      // The desktop window opens the page by its file name.
      { path: 'index.html', element: toLive },
      { path: 'live', element: live },
      { path: 'live/:sessionId', element: live },
      { path: 'skills', element: screen(SkillsScreen) },
      { path: 'agents', element: screen(AgentsScreen) },
      { path: 'notebooks', element: screen(NotebooksScreen) },
      { path: 'files', element: <FilesView /> },
      { path: 'runs', element: screen(RunsScreen) },
      { path: 'projects', element: screen(ProjectsScreen) },
      { path: 'history', element: screen(HistoryScreen) },
      { path: 'settings', element: settings },
      { path: 'settings/:section', element: settings },
      { path: '*', element: <NotFound /> },
    ],
  },
];
