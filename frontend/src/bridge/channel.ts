import type { CommandArgs, CommandName } from './commandArgs.generated';
import { shellBridge, type ShellBridge } from './runMode';

export const NOT_DESKTOP = 'not running in the desktop app';

export type Args = Record<string, unknown>;

/** Callers show a failure as text, so every rejection carries a plain string. */
export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  try {
    return JSON.stringify(error) ?? String(error);
  } catch {
    return String(error);
  }
}

/** Bridge failures are plain texts, as the back end sends them; callers show them as they are. */
export function failWith(text: string): never {
  // eslint-disable-next-line @typescript-eslint/only-throw-error -- failures are texts by design
  throw text;
}

export async function invokeOn(bridge: ShellBridge, command: string, args: Args): Promise<unknown> {
  try {
    return await bridge.invoke(command, args);
  } catch (error) {
    failWith(errorText(error));
  }
}

/** What a wrapper does outside the desktop: answer a fixed value or reject with a fixed text. */
export type Outside<T> = { answer: T } | { reject: string };

/**
 * A command name with the payload the back end's command table declares for it, so a wrong
 * name, a missing or misspelt key or a value of the wrong type fails the type check.
 */
export type Invocation<T> = {
  [C in CommandName]: [command: C, args: CommandArgs[C], outside: Outside<T>];
}[CommandName];

export function call<T>(...[command, args, outside]: Invocation<T>): Promise<T> {
  const bridge = shellBridge();
  if (bridge) return invokeOn(bridge, command, args) as Promise<T>;
  if ('reject' in outside) return Promise.resolve().then(() => failWith(outside.reject));
  return Promise.resolve(outside.answer);
}

export const answer = <T>(value: T): Outside<T> => ({ answer: value });
export const nothing: Outside<undefined> = { answer: undefined };
export const rejectWith = (text: string): Outside<never> => ({ reject: text });
export const notDesktop: Outside<never> = rejectWith(NOT_DESKTOP);

/** For the wrappers whose failures answer a fixed value. */
export function orElse<T>(promise: Promise<T>, value: T): Promise<T> {
  return promise.catch(() => value);
}

export interface BridgeEvent<P> {
  payload: P;
}

/** Subscribes in the desktop; elsewhere answers an unsubscribe that does nothing. */
export function listenEvent<P = unknown>(
  event: string,
  handler: (event: BridgeEvent<P>) => void,
): () => void {
  const bridge = shellBridge();
  if (!bridge) return () => {};
  try {
    return bridge.listen(event, (payload) => handler({ payload: payload as P }));
  } catch {
    return () => {};
  }
}
