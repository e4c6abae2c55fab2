import { describe, expect, it } from 'vitest';
import { retryStatus } from './retryStatus';

describe('the status of a retried request', () => {
  it.each([
    [
      'a passing provider error counts its attempts',
      { attempt: 2, message: 'overloaded' },
      { limit: false, attempt: 2, details: 'overloaded' },
    ],
    [
      'a first report reads as attempt 1',
      { attempt: 0, message: 'provider error' },
      { limit: false, attempt: 1, details: 'provider error' },
    ],
    [
      'a spent free allowance is a limit, with its details',
      {
        attempt: 3,
        message: 'Free usage exceeded',
        action: {
          reason: 'free_tier_limit',
          provider: 'opencode',
          message: 'Subscribe to continue',
          link: 'https://example.test/plans',
        },
      },
      {
        limit: true,
        attempt: 3,
        details:
          'opencode · Free usage exceeded · Subscribe to continue · https://example.test/plans',
      },
    ],
    [
      "an account's rate limit is a limit too",
      { attempt: 1, message: 'rate limited', action: { reason: 'account_rate_limit' } },
      { limit: true, attempt: 1, details: 'rate limited' },
    ],
    [
      'another reason is an error that may pass',
      { attempt: 4, message: 'busy', action: { reason: 'server_busy', provider: 'acme' } },
      { limit: false, attempt: 4, details: 'acme · busy' },
    ],
  ])('%s', (_, notice, expected) => {
    expect(retryStatus(notice)).toEqual(expected);
  });
});
