// Whether a session has recorded runs, which decides if its pane offers the runs panel. A session
// that had runs keeps them, so a yes is kept for the page; a no is asked again later.
import { useEffect, useState } from 'react';
import { queryRuns } from '../../bridge/commands';

const known = new Set<string>();

export function useHasRuns(sessionId: string | null, recheck: unknown): boolean {
  // Bumped when an answer adds a session to the known ones.
  const [, setAnswers] = useState(0);
  useEffect(() => {
    if (!sessionId || known.has(sessionId)) return;
    let current = true;
    void queryRuns({ sessionId, limit: 1 }).then(
      (page) => {
        if (!page || page.total <= 0) return;
        known.add(sessionId);
        if (current) setAnswers((count) => count + 1);
      },
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [sessionId, recheck]);
  return sessionId !== null && known.has(sessionId);
}
