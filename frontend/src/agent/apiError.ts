import { asObject, nonEmptyText } from '../core/jsonShape';

/** A failed answer of the agent server, with its HTTP status for callers that tell cases apart. */
export class ApiError extends Error {
  readonly status: number;

  constructor(message: string, status: number) {
    super(message);
    this.name = 'ApiError';
    this.status = status;
  }
}

export const TIMED_OUT = 'Timed out waiting for OpenCode';

/** The detail a failed answer's JSON body gives: data.message, else message, else error. */
export function answerDetail(body: string): string | undefined {
  let parsed: unknown;
  try {
    parsed = JSON.parse(body);
  } catch {
    return undefined;
  }
  const object = asObject(parsed);
  if (!object) return undefined;
  return (
    nonEmptyText(asObject(object.data)?.message) ??
    nonEmptyText(object.message) ??
    nonEmptyText(object.error)
  );
}

/** "Failed to rename session (404)", or "(500: boom)" when the body says boom. */
export function apiErrorFor(prefix: string, status: number, body: string): ApiError {
  const detail = answerDetail(body);
  return new ApiError(`${prefix} (${status}${detail === undefined ? '' : `: ${detail}`})`, status);
}
