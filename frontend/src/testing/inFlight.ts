// Work a test started that may outlive it: a case that ran out of time can still be importing
// modules that will render when they arrive, into whichever case runs next.
const pending = new Set<Promise<unknown>>();

/** Hands back `work`, noted so that the end of the case waits for it before cleaning up. */
export function finishedBeforeNextCase<T>(work: Promise<T>): Promise<T> {
  pending.add(work);
  void work.then(
    () => pending.delete(work),
    () => pending.delete(work),
  );
  return work;
}

/** Settles once every noted piece of work has, whether it succeeded or failed. */
export async function settleInFlightWork(): Promise<void> {
  await Promise.allSettled([...pending]);
}
