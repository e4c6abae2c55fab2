// The back end's commands for the local gateway.
import { call } from './channel';
import { nil, type Json } from './commandFallbacks';
import { gatewayGet } from './gateway';

export const gatewayStatus = () => call<Json>('gateway_status', {}, nil());
export const setGatewayConfig = (
  enabled: boolean,
  lan: boolean,
  mode: string,
  port?: number | null,
) => call<Json>('set_gateway_config', { enabled, lan, mode, port: port ?? null }, nil());
export const regenerateGatewayToken = () => call<Json>('regenerate_gateway_token', {}, nil());
export const acpServerScript = () => call<Json>('acp_server_script', {}, nil());

/** The token check and the connection's workspace; browser mode only. */
export const gatewayWhoami = () => gatewayGet('/v1/whoami');
