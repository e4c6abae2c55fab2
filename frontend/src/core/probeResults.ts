// A machine probe's answer describes the machine at one moment, over one connection: it is kept
// with both, so that it is shown with its age and never survives the connection it was taken on.

/** Counts, per host, how often its connection came or went; a host never seen counts 0. */
export type Generations = Readonly<Record<string, number>>;

export interface DatedProbe<P> {
  probe: P;
  /** When the answer arrived, in milliseconds since the epoch. */
  at: number;
}

export interface ConnectionProbe<P> extends DatedProbe<P> {
  /** The host's connection generation when the probe was asked for. */
  generation: number;
}

/** An answer older than this is no longer taken as the machine's present state. */
export const PROBE_FRESH_MS = 60_000;

export const generationOf = (generations: Generations, host: string) => generations[host] ?? 0;

/** The hosts connected in one set and not in the other. */
export function changedHosts(before: ReadonlySet<string>, after: ReadonlySet<string>): string[] {
  return [
    ...[...before].filter((host) => !after.has(host)),
    ...[...after].filter((host) => !before.has(host)),
  ];
}

/** The generations after the connected hosts went from `before` to `after`. */
export function nextGenerations(
  generations: Generations,
  before: ReadonlySet<string>,
  after: ReadonlySet<string>,
): Generations {
  const changed = changedHosts(before, after);
  if (changed.length === 0) return generations;
  const next = { ...generations };
  for (const host of changed) next[host] = generationOf(generations, host) + 1;
  return next;
}

/** Whether the answer was taken on the host's present connection. */
export const onPresentConnection = <P>(
  result: ConnectionProbe<P>,
  generations: Generations,
  host: string,
) => result.generation === generationOf(generations, host);

/** Whether the answer is recent enough to stand for the machine as it is now. */
export const isFresh = <P>(result: DatedProbe<P>, now: number) => now - result.at < PROBE_FRESH_MS;
