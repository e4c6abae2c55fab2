// Where text saved from a conversation goes: the memory of the project whose folder the
// conversation works in, else the global memory.
import { samePath } from '../../core/normalizedPath';

export type MemoryTarget =
  { scope: 'project'; directory: string; name: string } | { scope: 'global'; directory: null };

export function memoryTarget(
  folder: string | null,
  projects: readonly { name: string; path: string }[],
): MemoryTarget {
  const project = folder ? projects.find((entry) => samePath(entry.path, folder)) : undefined;
  return project
    ? { scope: 'project', directory: project.path, name: project.name }
    : { scope: 'global', directory: null };
}
