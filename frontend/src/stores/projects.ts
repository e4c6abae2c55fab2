// The registered projects and the changes made to them. The workspace switch and the error text go
// to the session store, which shows them.
import { create } from 'zustand';
import { errorText } from '../bridge/channel';
import {
  createProject as createProjectCommand,
  deleteProject as deleteProjectCommand,
  importProject as importProjectCommand,
  listProjects,
  setProjectPinned as setProjectPinnedCommand,
} from '../bridge/commands';
import { runMode } from '../bridge/runMode';
import { readProject, type ProjectEntry } from '../core/sidebarModel';
import { useLayoutStore } from './layout';
import { useSessionStore } from './session';

interface ProjectsState {
  projects: ProjectEntry[];
  projectsLoaded: boolean;
  refreshProjects: () => Promise<void>;
  createProject: (name: string) => Promise<ProjectEntry | null>;
  importProject: (path: string, mode: 'copy' | 'in-place') => Promise<ProjectEntry | null>;
  setProjectPinned: (id: string, pinned: boolean) => Promise<void>;
  deleteProject: (id: string) => Promise<void>;
}

const failed = (error: unknown) => useSessionStore.setState({ error: errorText(error) });

const switchTo = (path: string) => useSessionStore.getState().switchWorkspace({ path });

export const useProjectsStore = create<ProjectsState>()((set, get) => {
  const refreshProjects = async () => {
    if (!runMode.desktop && !runMode.browserMode) return;
    try {
      const list = await listProjects();
      set({
        projects: list.map(readProject).filter((entry) => entry !== undefined),
        projectsLoaded: true,
      });
    } catch {
      // The list stays as it was; the next refresh tries again.
    }
  };
  const added = async (made: Promise<unknown>) => {
    try {
      const project = readProject(await made);
      await refreshProjects();
      if (project) await switchTo(project.path);
      return project ?? null;
    } catch (error) {
      failed(error);
      return null;
    }
  };
  return {
    projects: [],
    projectsLoaded: false,
    refreshProjects,
    createProject: (name) => added(createProjectCommand(name)),
    importProject: (path, mode) => added(importProjectCommand(path, mode)),
    setProjectPinned: async (id, pinned) => {
      set({ projects: get().projects.map((p) => (p.id === id ? { ...p, pinned } : p)) });
      try {
        await setProjectPinnedCommand(id, pinned);
      } catch (error) {
        failed(error);
      }
      await refreshProjects();
    },
    deleteProject: async (id) => {
      try {
        await deleteProjectCommand(id);
        useLayoutStore.getState().releaseProject(id);
        await refreshProjects();
      } catch (error) {
        failed(error);
      }
    },
  };
});
