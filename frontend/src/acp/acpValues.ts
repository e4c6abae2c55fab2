// Reading the loosely shaped values an ACP agent sends.
export type Json = Record<string, unknown>;

export const text = (value: unknown): string | undefined =>
  typeof value === 'string' && value !== '' ? value : undefined;
export const messageOf = (error: unknown) =>
  error instanceof Error ? error.message : String(error);
