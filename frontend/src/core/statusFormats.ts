// Figures of the status bar: sizes, costs and token counts in the short forms the bar has room for.

const MIB = 1024 * 1024;

/** Megabytes below 1024 MiB, gigabytes with two decimals above. */
export function formatMemory(bytes: number): string {
  const mib = bytes / MIB;
  if (mib < 1024) return `${Math.round(mib)} MB`;
  return `${(mib / 1024).toFixed(2)} GB`;
}

export function formatCost(usd: number): string {
  if (usd <= 0) return '$0';
  if (usd < 0.01) return '<$0.01';
  if (usd < 100) return `$${usd.toFixed(2)}`;
  if (usd < 1000) return `$${Math.round(usd)}`;
  return `$${(usd / 1000).toFixed(1)}k`;
}

export function formatTokens(count: number): string {
  if (count < 1000) return String(count);
  if (count < 1_000_000) return `${(count / 1000).toFixed(count < 10_000 ? 1 : 0)}k`;
  return `${(count / 1_000_000).toFixed(count < 10_000_000 ? 1 : 0)}M`;
}

export interface UsageTotals {
  inputTokens: number;
  outputTokens: number;
  cacheReadTokens: number;
  cacheWriteTokens: number;
  costUsd: number;
  pricedTurns: number;
  unpricedTurns: number;
}

export const tokenSum = (totals: UsageTotals) =>
  totals.inputTokens + totals.outputTokens + totals.cacheReadTokens + totals.cacheWriteTokens;

/** The cost when any turn was priced, else the tokens of the unpriced ones, else nothing. */
export function totalsValue(totals: UsageTotals | null | undefined): string | null {
  if (!totals) return null;
  if (totals.pricedTurns > 0) return formatCost(totals.costUsd);
  if (totals.unpricedTurns > 0) return `${formatTokens(tokenSum(totals))} tok`;
  return null;
}

/** Local midnight of today and of six days earlier: the windows "today" and "7d". */
export function usageWindows(now: Date): { todayStartMs: number; weekStartMs: number } {
  const today = new Date(now.getFullYear(), now.getMonth(), now.getDate());
  const week = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 6);
  return { todayStartMs: today.getTime(), weekStartMs: week.getTime() };
}

export type AwakeMode = 'on' | 'auto' | 'off';

export const readAwakeMode = (stored: string | null): AwakeMode =>
  stored === 'on' || stored === 'auto' ? stored : 'off';

export const awakeWanted = (mode: AwakeMode, anyRunning: boolean) =>
  mode === 'on' || (mode === 'auto' && anyRunning);

export type UsageMode = 'compact' | 'detailed';

export const readUsageMode = (stored: string | null): UsageMode =>
  stored === 'compact' ? 'compact' : 'detailed';

export interface HostProbe {
  reachable: boolean;
  message?: string | null;
  cores?: number | null;
  mem_total_bytes?: number | null;
  mem_avail_bytes?: number | null;
  disk_total_bytes?: number | null;
  disk_free_bytes?: number | null;
  gpus?: { name: string; mem_total_mib?: number | null; util_pct?: number | null }[];
  slurm?: string | null;
}

type Translate = (key: string, options?: Record<string, unknown>) => string;

/** The line under a probed host: what it offers, or why it could not be reached. */
export function hostSummary(probe: HostProbe, t: Translate): string {
  if (!probe.reachable) return probe.message || t('statusBar.hosts.unreachable');
  const parts: string[] = [];
  if (probe.cores != null) parts.push(t('statusBar.hosts.cores', { count: probe.cores }));
  if (probe.mem_total_bytes != null)
    parts.push(
      probe.mem_avail_bytes != null
        ? `${formatMemory(probe.mem_avail_bytes)} / ${formatMemory(probe.mem_total_bytes)}`
        : formatMemory(probe.mem_total_bytes),
    );
  if (probe.disk_free_bytes != null && probe.disk_total_bytes != null)
    parts.push(
      t('statusBar.hosts.disk', {
        free: formatMemory(probe.disk_free_bytes),
        total: formatMemory(probe.disk_total_bytes),
      }),
    );
  for (const gpu of probe.gpus ?? [])
    parts.push(gpu.mem_total_mib != null ? `${gpu.name} ${gpu.util_pct ?? 0}%` : gpu.name);
  if (probe.slurm) parts.push(probe.slurm);
  return parts.join(' · ');
}
