import { useMemo } from 'react';
import { readProject, type ProjectEntry } from '../core/sidebarModel';
import { useSessionStore } from '../stores/session';

const entries = (records: unknown[]): ProjectEntry[] =>
  records.map(readProject).filter((entry) => entry !== undefined);

/** The session store's projects as the sidebar and the palettes read them. */
export function useProjects(): ProjectEntry[] {
  const records = useSessionStore((state) => state.projects);
  return useMemo(() => entries(records), [records]);
}

export const projectsNow = (): ProjectEntry[] => entries(useSessionStore.getState().projects);

export const projectEntry = (record: unknown): ProjectEntry | null => readProject(record) ?? null;
