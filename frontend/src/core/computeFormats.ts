// How remote machines and the gateway read in the settings: sizes, capability chips, the SLURM
// line, the gateway's port field and its sign-in link.

export interface Gpu {
  name: string;
  mem_total_mib?: number | null;
  mem_used_mib?: number | null;
  util_pct?: number | null;
}

export interface Probe {
  reachable: boolean;
  message?: string | null;
  needs_sign_in?: boolean;
  cores?: number | null;
  load1?: number | null;
  mem_total_bytes?: number | null;
  mem_avail_bytes?: number | null;
  disk_total_bytes?: number | null;
  disk_free_bytes?: number | null;
  gpus?: Gpu[];
  slurm?: string | null;
}

const UNITS = ['B', 'KB', 'MB', 'GB', 'TB', 'PB'];

/** "?" when unknown; values of 10 and more, and plain bytes, without decimals. */
export function formatSize(bytes: number | null | undefined): string {
  if (bytes == null || !Number.isFinite(bytes)) return '?';
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const shown = unit === 0 || value >= 10 ? String(Math.round(value)) : value.toFixed(1);
  return `${shown} ${UNITS[unit]}`;
}

/** "slurm 23.02.1" reads "Slurm 23.02.1", whatever the case of the first word. */
export const slurmText = (text: string) => text.replace(/^slurm\s*/i, 'Slurm ');

type Translate = (key: string, options?: Record<string, unknown>) => string;

/** The chips of a reachable machine, in their order. */
export function machineChips(probe: Probe, t: Translate): string[] {
  const chips: string[] = [];
  if (probe.cores != null) chips.push(t('compute.cores', { count: probe.cores }));
  if (probe.mem_total_bytes != null) chips.push(formatSize(probe.mem_total_bytes));
  const gpus = probe.gpus ?? [];
  if (gpus.length > 0) {
    const name = gpus[0]!.name;
    chips.push(
      gpus.every((gpu) => gpu.name === name)
        ? t('compute.sameGpus', { count: gpus.length, name })
        : t('compute.gpus', { count: gpus.length }),
    );
  }
  if (probe.disk_free_bytes != null)
    chips.push(t('compute.free', { size: formatSize(probe.disk_free_bytes) }));
  if (probe.slurm) chips.push(slurmText(probe.slurm));
  return chips;
}

/** A port the user typed: a whole number from 1 to 65535, none for a blank field. */
export function readPort(text: string): { port: number | null } | { invalid: true } {
  const trimmed = text.trim();
  if (trimmed === '') return { port: null };
  if (!/^\d+$/.test(trimmed)) return { invalid: true };
  const port = Number(trimmed);
  return port >= 1 && port <= 65535 ? { port } : { invalid: true };
}

/** The address that opens the gateway with its token, or the address alone without one. */
export const gatewayLink = (address: string, token: string | null | undefined) =>
  token ? `${address}/#token=${encodeURIComponent(token)}` : address;
