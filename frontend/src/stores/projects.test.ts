import { describe, expect, it, vi } from 'vitest';
import { initialCatalogFields } from './catalog';
import { initialConversationFields } from './conversations';
import { createProjects, type ProjectDeps, type ProjectFields } from './projects';
import type { SessionView } from './sessionFields';

const listed = [
  { id: 'p1', name: 'Thesis', path: '/base/Thesis', pinned: false, createdAt: '2025-01-01' },
  { id: 'broken' },
];

function setup(backend: Partial<ProjectDeps['backend']> = {}) {
  let state: SessionView & ProjectFields = {
    ...initialConversationFields(),
    ...initialCatalogFields(),
    status: 'ready',
    workspace: '/w',
    webWorkspace: null,
    switching: false,
    modelSwitching: false,
    runtimeStartedAt: 0,
    defaultModel: null,
    error: null,
    projects: [],
    projectsLoaded: false,
  };
  const deps = {
    get: () => state,
    set: (changed: Partial<typeof state>) => {
      state = { ...state, ...changed };
    },
    backend: {
      listProjects: vi.fn(() => Promise.resolve<unknown[]>(listed)),
      createProject: vi.fn((name: string) =>
        Promise.resolve<unknown>({ id: 'p2', name, path: `/base/${name}`, pinned: false }),
      ),
      importProject: vi.fn(() => Promise.reject(new Error('not a folder'))),
      setProjectPinned: vi.fn(() => Promise.resolve()),
      deleteProject: vi.fn(() => Promise.resolve()),
      ...backend,
    },
    available: true,
    switchWorkspace: vi.fn(() => Promise.resolve()),
    releaseProject: vi.fn(),
    errorText: (error: unknown) => (error instanceof Error ? error.message : String(error)),
  };
  return { projects: createProjects(deps), deps, state: () => state };
}

describe('projects', () => {
  it('are listed from the back end, skipping entries without an id and path', async () => {
    const { projects, state } = setup();
    await projects.refreshProjects();
    expect(state().projectsLoaded).toBe(true);
    expect(state().projects).toEqual([
      { id: 'p1', name: 'Thesis', path: '/base/Thesis', pinned: false, createdAt: '2025-01-01' },
    ]);
  });

  it('a new project becomes the workspace', async () => {
    const { projects, deps } = setup();
    await expect(projects.createProject('Survey')).resolves.toMatchObject({ id: 'p2' });
    expect(deps.switchWorkspace).toHaveBeenCalledWith({ path: '/base/Survey' });
  });

  it('a failed import is shown and switches nothing', async () => {
    const { projects, deps, state } = setup();
    await expect(projects.importProject('/nope', 'link')).resolves.toBeNull();
    expect(state().error).toBe('not a folder');
    expect(deps.switchWorkspace).not.toHaveBeenCalled();
  });

  it('pinning shows at once, and a failure is reported', async () => {
    let release!: () => void;
    const { projects, state } = setup({
      setProjectPinned: () =>
        new Promise((_resolve, reject) => (release = () => reject(new Error('read-only')))),
    });
    await projects.refreshProjects();
    const pinning = projects.setProjectPinned('p1', true);
    expect(state().projects[0]).toMatchObject({ pinned: true });
    release();
    await pinning;
    expect(state().error).toBe('read-only');
    // The list is read again, so it shows what the back end kept.
    expect(state().projects[0]).toMatchObject({ pinned: false });
  });

  it('a deleted project lets go of its screens', async () => {
    const { projects, deps } = setup();
    await projects.deleteProject('p1');
    expect(deps.backend.deleteProject).toHaveBeenCalledWith('p1');
    expect(deps.releaseProject).toHaveBeenCalledWith('p1');
  });
});
