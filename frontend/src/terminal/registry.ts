// The page's live terminals by pane id. An entry outlives its pane's component, so a terminal
// keeps its shell, scrollback and search while its pane moves to another place or screen; it
// ends when its pane leaves the layout.
import { terminalClose, terminalEnvPrune, terminalProbe } from '../bridge/commands';
import type { TerminalAgent } from '../core/layoutTree';
import { isObject } from '../core/jsonShape';

export interface TerminalEntry {
  /** The element the emulator draws into; moved between pane bodies. */
  container: HTMLElement;
  focus(): void;
  fit(): void;
  /** Drops listeners and disposes the emulator. */
  dispose(): void;
  /** Helpers the pane's menu and find bar use; absent in tests. */
  [extra: string]: unknown;
}

const entries = new Map<string, TerminalEntry>();
const used = new Set<string>();

export const getTerminal = (id: string) => entries.get(id);
export const liveTerminalIds = () => [...entries.keys()];
export const markTerminalUsed = (id: string) => void used.add(id);
export const isTerminalUsed = (id: string) => used.has(id);

export function putTerminal(id: string, entry: TerminalEntry): void {
  entries.set(id, entry);
  startProbe();
}

export function destroyTerminal(id: string): void {
  const entry = entries.get(id);
  used.delete(id);
  if (!entry) return;
  entries.delete(id);
  entry.dispose();
  entry.container.remove();
  void terminalClose(id);
}

/** Ends every terminal whose pane is gone from all screens. */
export function pruneTerminals(paneIds: Iterable<string>): void {
  const keep = new Set(paneIds);
  for (const id of liveTerminalIds()) if (!keep.has(id)) destroyTerminal(id);
}

/** The back end forgets the saved environments of terminals that no longer exist. */
export function pruneTerminalEnv(paneIds: Iterable<string>): void {
  void terminalEnvPrune([...paneIds]);
}

export type ProbeRow = { cwd?: string; agent?: Omit<TerminalAgent, 'running'> };
type ProbeRecorder = (id: string, row: ProbeRow) => void;

export const PROBE_INTERVAL_MS = 3000;
let probeTimer: ReturnType<typeof setInterval> | null = null;
let recorder: ProbeRecorder | null = null;

/** Where probe rows go: the layout store's `recordTerminal`. */
export function setProbeRecorder(record: ProbeRecorder): void {
  recorder = record;
}

function probeRow(value: unknown): ProbeRow | null {
  if (!isObject(value)) return null;
  const { cwd, agent } = value;
  const row: ProbeRow = {};
  if (typeof cwd === 'string' && cwd !== '') row.cwd = cwd;
  if (isObject(agent)) {
    const { kind, sessionId } = agent;
    if ((kind === 'claude' || kind === 'codex') && typeof sessionId === 'string')
      row.agent = { kind, sessionId };
  }
  return row;
}

export async function probeOnce(): Promise<void> {
  if (entries.size === 0 || !recorder) return;
  const answer = await terminalProbe();
  if (!isObject(answer)) return;
  for (const [id, value] of Object.entries(answer)) {
    const row = probeRow(value);
    if (row) recorder(id, row);
  }
}

function startProbe(): void {
  if (probeTimer !== null) return;
  probeTimer = setInterval(() => void probeOnce().catch(() => undefined), PROBE_INTERVAL_MS);
}
