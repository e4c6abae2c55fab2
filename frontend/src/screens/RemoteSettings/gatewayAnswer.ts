// The gateway's status as the back end answers it, and the entry an editor pastes to reach it.
import { objectOrEmpty } from '../../core/jsonShape';
export interface GatewayStatus {
  enabled: boolean;
  lan: boolean;
  mode: 'full' | 'read-only';
  port: number | null;
  configuredPort: number | null;
  /** The port it had last time, taken by another program meanwhile. */
  movedFrom: number | null;
  token: string;
  loopbackUrl: string | null;
  lanUrl: string | null;
  /** gateway.txt held no readable access level, so the gateway was taken as read-only. */
  settingsDamaged: boolean;
}

/** Missing values read as a gateway that is off, on this device only, with full access. */
export function readGatewayStatus(answer: unknown): GatewayStatus {
  const raw = objectOrEmpty(answer);
  const number = (value: unknown) => (typeof value === 'number' ? value : null);
  const text = (value: unknown) => (typeof value === 'string' && value !== '' ? value : null);
  return {
    enabled: raw.enabled === true,
    lan: raw.lan === true,
    mode: raw.mode === 'read-only' ? 'read-only' : 'full',
    port: number(raw.port),
    configuredPort: number(raw.configuredPort),
    movedFrom: number(raw.movedFrom),
    token: typeof raw.token === 'string' ? raw.token : '',
    loopbackUrl: text(raw.loopbackUrl),
    lanUrl: text(raw.lanUrl),
    settingsDamaged: raw.settingsDamaged === true,
  };
}

/** The agent entry an editor that speaks the Agent Client Protocol pastes into its settings. */
export function acpSnippet(script: string, address: string, token: string): string {
  const entry = {
    agent_servers: {
      Tamsu: {
        command: 'node',
        args: [script, '--url', address],
        env: { VEYRA_GATEWAY_TOKEN: token },
      },
    },
  };
  return JSON.stringify(entry, null, 2);
}
