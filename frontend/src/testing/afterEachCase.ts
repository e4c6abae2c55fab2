// After every UI case, whatever became of it: late work settles first, then everything it drew
// is unmounted, so a case that failed or ran out of time cannot leave anything for the next.
import { cleanup } from '@testing-library/react';
import { afterEach } from 'vitest';
import { settleInFlightWork } from './inFlight';

afterEach(async () => {
  await settleInFlightWork();
  cleanup();
});
