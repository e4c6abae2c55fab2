// Checks of what the runtime settings accept before anything is stored: the agent runtime can
// only speak to an HTTP proxy, and the package tools only to http(s) mirrors.
import { asObject } from './jsonShape';

const PROXY_URL = /^https?:\/\/[^\s/:]+:\d+\/?$/i;
const MIRROR_URL = /^https?:\/\/\S+$/i;

export function isValidProxyUrl(text: string): boolean {
  return PROXY_URL.test(text.trim());
}

/** Blank means the default mirror, so it is as good as an address. */
export function isValidMirrorUrl(text: string): boolean {
  const trimmed = text.trim();
  return trimmed === '' || MIRROR_URL.test(trimmed);
}

export type ProxyMode = 'system' | 'custom' | 'none';

export interface ProxySetting {
  mode: ProxyMode;
  url: string;
  effective: string | null;
  restartNeeded: boolean;
}

export function proxySetting(raw: unknown): ProxySetting | null {
  const record = asObject(raw);
  if (!record) return null;
  const mode = record.mode === 'custom' || record.mode === 'none' ? record.mode : 'system';
  return {
    mode,
    url: typeof record.url === 'string' ? record.url : '',
    effective: typeof record.effective === 'string' && record.effective ? record.effective : null,
    restartNeeded: record.restartNeeded === true,
  };
}

/** Which explanation the proxy row shows under its choice. */
export type ProxyRoute = 'direct' | 'socks' | 'routed' | 'noSystemProxy';

export function proxyRoute(setting: ProxySetting): ProxyRoute {
  if (setting.mode === 'none') return 'direct';
  if (!setting.effective) return 'noSystemProxy';
  return /^socks/i.test(setting.effective) ? 'socks' : 'routed';
}
