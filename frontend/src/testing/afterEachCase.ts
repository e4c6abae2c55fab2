// After every UI case, whatever became of it: late work settles first, then everything it drew
// is unmounted, so a case that failed or ran out of time cannot leave anything for the next.
import { cleanup, configure } from '@testing-library/react';
import { afterEach } from 'vitest';
import { settleInFlightWork } from './inFlight';

// `findBy…` and `waitFor` wait for a state; their limit (1 s by default) only ends a case that
// will never get there, and a loaded two-core machine can take longer than that for a render.
configure({ asyncUtilTimeout: 60_000 });

afterEach(async () => {
  await settleInFlightWork();
  cleanup();
});
