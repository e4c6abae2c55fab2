import { STORAGE_KEYS } from '../core/storageKeys';
import { isOwnAddress, requestAddress, tokenFromAddress } from '../core/gatewayAddress';
import { errorText, failWith } from './channel';
import { runMode } from './runMode';

export const GATEWAY_TOKEN_KEY = STORAGE_KEYS.gatewayToken;

export function getGatewayToken(): string | null {
  try {
    return localStorage.getItem(GATEWAY_TOKEN_KEY);
  } catch {
    return null;
  }
}

export function setGatewayToken(token: string): void {
  try {
    localStorage.setItem(GATEWAY_TOKEN_KEY, token);
  } catch {
    // A page without storage asks for the token again on the next load.
  }
}

export function clearGatewayToken(): void {
  try {
    localStorage.removeItem(GATEWAY_TOKEN_KEY);
  } catch {
    // Nothing was stored then either.
  }
}

export function gatewayOrigin(): string {
  return typeof window === 'undefined' ? '' : window.location.origin;
}

function authorization(): Record<string, string> {
  const token = getGatewayToken();
  return token ? { Authorization: `Bearer ${token}` } : {};
}

export async function gatewayGet(path: string): Promise<unknown> {
  if (!runMode.browserMode) return null;
  let response: Response;
  try {
    response = await fetch(gatewayOrigin() + path, { headers: authorization() });
  } catch (error) {
    failWith(errorText(error));
  }
  if (!response.ok) failWith(`HTTP ${response.status}`);
  const type = response.headers.get('content-type') ?? '';
  try {
    return type.includes('json') ? await response.json() : await response.text();
  } catch (error) {
    failWith(errorText(error));
  }
}

export async function gatewayPost(path: string, body?: unknown): Promise<unknown> {
  if (!runMode.browserMode) return null;
  let response: Response;
  try {
    response = await fetch(gatewayOrigin() + path, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', ...authorization() },
      body: JSON.stringify(body ?? {}),
    });
  } catch (error) {
    failWith(errorText(error));
  }
  const parsed: unknown = await response.json().catch(() => null);
  if (!response.ok) {
    const serverError = (parsed as { error?: unknown } | null)?.error;
    failWith(
      typeof serverError === 'string' && serverError !== ''
        ? serverError
        : `HTTP ${response.status}`,
    );
  }
  return parsed;
}

/** Moves a token from the address into storage so it stays out of the address bar and history. */
export function captureGatewayToken(): void {
  if (!runMode.browserMode) return;
  try {
    const { search, hash, origin, pathname } = window.location;
    const token = tokenFromAddress(search, hash);
    if (!token) return;
    setGatewayToken(token);
    window.history.replaceState(window.history.state, '', origin + pathname);
  } catch {
    // The page starts either way; the token screen asks when nothing was stored.
  }
}

let unauthorizedCallback: (() => void) | null = null;
let hookInstalled = false;

/** At most one callback: the application shell's return to the token screen. */
export function onUnauthorized(callback: (() => void) | null): void {
  unauthorizedCallback = callback;
}

export function installUnauthorizedHook(): void {
  if (!runMode.browserMode || hookInstalled) return;
  hookInstalled = true;
  const original = window.fetch.bind(window);
  window.fetch = async (input, init) => {
    const response = await original(input, init);
    try {
      if (response.status === 401 && isOwnAddress(requestAddress(input), gatewayOrigin())) {
        clearGatewayToken();
        unauthorizedCallback?.();
      }
    } catch {
      // The answer goes to its caller unchanged whatever the callback does.
    }
    return response;
  };
}
