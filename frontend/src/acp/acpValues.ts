// Reading the loosely shaped values an ACP agent sends.
export type Json = Record<string, unknown>;

export const isObject = (value: unknown): value is Json =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
export const text = (value: unknown): string | undefined =>
  typeof value === 'string' && value !== '' ? value : undefined;
export const messageOf = (error: unknown) =>
  error instanceof Error ? error.message : String(error);
