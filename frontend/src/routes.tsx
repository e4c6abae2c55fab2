import { lazy, Suspense } from 'react';
import { Navigate, type RouteObject } from 'react-router';
import { AppShell } from './components/AppShell/AppShell';
import { DetachedViewer } from './components/DetachedViewer/DetachedViewer';
import { FilesView } from './components/FilesView/FilesView';
import { HistoryScreen } from './components/HistoryScreen/HistoryScreen';
import { NotFound } from './components/NotFound/NotFound';
import { ProjectsScreen } from './components/ProjectsScreen/ProjectsScreen';
import { ScreenView } from './components/ScreenView/ScreenView';

const toLive = <Navigate to="/live" replace />;
const live = <ScreenView />;
const RunsScreen = lazy(() => import('./components/Runs/RunsScreen'));
const SettingsPage = lazy(() => import('./components/Settings/SettingsPage'));
const SkillsScreen = lazy(() => import('./components/SkillsScreen/SkillsScreen'));
const AgentsScreen = lazy(() => import('./components/AgentsScreen/AgentsScreen'));
const NotebooksScreen = lazy(() => import('./components/NotebooksScreen/NotebooksScreen'));
const runs = (
  <Suspense>
    <RunsScreen />
  </Suspense>
);
const skills = (
  <Suspense>
    <SkillsScreen />
  </Suspense>
);
const agents = (
  <Suspense>
    <AgentsScreen />
  </Suspense>
);
const notebooks = (
  <Suspense>
    <NotebooksScreen />
  </Suspense>
);
const settings = (
  <Suspense>
    <SettingsPage />
  </Suspense>
);

export const routes: RouteObject[] = [
  { path: '/detached', element: <DetachedViewer /> },
  {
    path: '/',
    element: <AppShell />,
    children: [
      { index: true, element: toLive },
      // The desktop window opens the page by its file name.
      { path: 'index.html', element: toLive },
      { path: 'live', element: live },
      { path: 'live/:sessionId', element: live },
      { path: 'skills', element: skills },
      { path: 'agents', element: agents },
      { path: 'notebooks', element: notebooks },
      { path: 'files', element: <FilesView /> },
      { path: 'runs', element: runs },
      { path: 'projects', element: <ProjectsScreen /> },
      { path: 'history', element: <HistoryScreen /> },
      { path: 'settings', element: settings },
      { path: 'settings/:section', element: settings },
      { path: '*', element: <NotFound /> },
    ],
  },
];
