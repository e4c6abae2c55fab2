// The projects: folders the researcher keeps their work in, listed by the back end. Creating or
// importing one moves the workspace there.
import { asObject, asText } from '../core/jsonShape';
import type { StoreAccess } from './sessionFields';

export interface ProjectRecord {
  id: string;
  name: string;
  path: string;
  pinned: boolean;
  description?: string;
  createdAt?: string;
  imported?: boolean;
  importedFrom?: string;
  importMode?: string;
}

export interface ProjectFields {
  projects: ProjectRecord[];
  projectsLoaded: boolean;
}

export interface ProjectOps {
  refreshProjects: () => Promise<void>;
  createProject: (name: string) => Promise<ProjectRecord | null>;
  importProject: (path: string, mode: string) => Promise<ProjectRecord | null>;
  setProjectPinned: (id: string, pinned: boolean) => Promise<void>;
  deleteProject: (id: string) => Promise<void>;
}

export interface ProjectBackend {
  listProjects: () => Promise<unknown[]>;
  createProject: (name: string) => Promise<unknown>;
  importProject: (path: string, mode: string) => Promise<unknown>;
  setProjectPinned: (id: string, pinned: boolean) => Promise<unknown>;
  deleteProject: (id: string) => Promise<unknown>;
}

export interface ProjectDeps {
  get: () => ReturnType<StoreAccess['get']> & ProjectFields;
  set: (fields: Partial<ReturnType<StoreAccess['get']> & ProjectFields>) => void;
  backend: ProjectBackend;
  /** Projects exist on the desktop and in browser mode only. */
  available: boolean;
  switchWorkspace: (target: { path: string }) => Promise<void>;
  /** The layout store lets go of the screens of a deleted project. */
  releaseProject: (id: string) => void;
  errorText: (error: unknown) => string;
}

export function projectRecord(raw: unknown): ProjectRecord | undefined {
  const entry = asObject(raw);
  const id = asText(entry?.id);
  const path = asText(entry?.path);
  if (!entry || id === undefined || path === undefined) return undefined;
  const optional = {
    description: asText(entry.description),
    createdAt: asText(entry.createdAt),
    imported: typeof entry.imported === 'boolean' ? entry.imported : undefined,
    importedFrom: asText(entry.importedFrom),
    importMode: asText(entry.importMode),
  };
  return {
    id,
    name: asText(entry.name) ?? id,
    path,
    pinned: entry.pinned === true,
    ...Object.fromEntries(Object.entries(optional).filter(([, value]) => value !== undefined)),
  };
}

export function createProjects(deps: ProjectDeps): ProjectOps {
  const { get, set, backend } = deps;

  async function refreshProjects(): Promise<void> {
    if (!deps.available) return;
    try {
      const listed = await backend.listProjects();
      const projects = listed.flatMap((raw): ProjectRecord[] => {
        const project = projectRecord(raw);
        return project ? [project] : [];
      });
      set({ projects, projectsLoaded: true });
    } catch {
      // The list stays as it was; the next refresh tries again.
    }
  }

  async function openNew(made: () => Promise<unknown>): Promise<ProjectRecord | null> {
    if (!deps.available) return null;
    try {
      const project = projectRecord(await made());
      if (!project) throw new Error('The project was not created.');
      await refreshProjects();
      await deps.switchWorkspace({ path: project.path });
      return project;
    } catch (error) {
      set({ error: deps.errorText(error) });
      return null;
    }
  }

  return {
    refreshProjects,
    createProject: (name) => openNew(() => backend.createProject(name)),
    importProject: (path, mode) => openNew(() => backend.importProject(path, mode)),
    setProjectPinned: async (id, pinned) => {
      if (!deps.available) return;
      set({
        projects: get().projects.map((project) =>
          project.id === id ? { ...project, pinned } : project,
        ),
      });
      try {
        await backend.setProjectPinned(id, pinned);
      } catch (error) {
        set({ error: deps.errorText(error) });
      }
      await refreshProjects();
    },
    deleteProject: async (id) => {
      if (!deps.available) return;
      try {
        await backend.deleteProject(id);
        deps.releaseProject(id);
        await refreshProjects();
      } catch (error) {
        set({ error: deps.errorText(error) });
      }
    },
  };
}
