// What the agents cost: the last usage summary, refreshed one request at a time.
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import { errorText } from '../bridge/channel';
import { agentUsage } from '../bridge/commands';
import { usageWindows, type UsageTotals } from '../core/statusFormats';
import { isObject } from '../core/jsonShape';

export interface AgentUsage {
  agent: string;
  today: UsageTotals | null;
  week: UsageTotals | null;
}

export interface UsageSummary {
  agents: AgentUsage[];
  sessions: { sessionId: string; week: UsageTotals | null }[];
}

export interface UsageState {
  summary: UsageSummary | null;
  /** True only while the first summary is awaited. */
  loading: boolean;
  /** Why the last refresh failed; a failed query is not "nothing used". */
  error: string | null;
  refresh: () => Promise<void>;
}

export type UsageFetch = (todayStartMs: number, weekStartMs: number) => Promise<unknown>;

function readSummary(answer: unknown): UsageSummary | null {
  if (!isObject(answer)) return null;
  const { agents, sessions } = answer as { agents?: unknown; sessions?: unknown };
  if (!Array.isArray(agents)) return null;
  return {
    agents: agents as AgentUsage[],
    sessions: Array.isArray(sessions) ? (sessions as UsageSummary['sessions']) : [],
  };
}

export function createUsageStore(
  fetchUsage: UsageFetch,
  now: () => Date = () => new Date(),
): UseBoundStore<StoreApi<UsageState>> {
  let inFlight = false;
  return create<UsageState>()((set, get) => ({
    summary: null,
    loading: false,
    error: null,
    refresh: async () => {
      // A refresh asked for while one runs is dropped, not queued.
      if (inFlight) return;
      inFlight = true;
      if (!get().summary) set({ loading: true });
      try {
        const { todayStartMs, weekStartMs } = usageWindows(now());
        const summary = readSummary(await fetchUsage(todayStartMs, weekStartMs));
        if (summary) set({ summary, error: null });
      } catch (error) {
        // The previous summary stays, beside the failure.
        set({ error: errorText(error) });
      } finally {
        inFlight = false;
        set({ loading: false });
      }
    },
  }));
}

export const useUsageStore = createUsageStore(agentUsage);
