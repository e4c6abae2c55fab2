// How the running-turn status reads the runtime's report that it retries a request.
import type { RetryNotice } from '../../stores/sessionFields';

/** Reasons of a retry that waiting cannot cure: the account's allowance or rate limit is spent. */
const LIMIT_REASONS = new Set(['free_tier_limit', 'account_rate_limit']);

/** What the runtime's last retry report says, and its details for the tooltip. */
export function retryStatus(notice: RetryNotice): {
  limit: boolean;
  attempt: number;
  details: string;
} {
  const action = notice.action;
  return {
    limit: LIMIT_REASONS.has(action?.reason ?? ''),
    attempt: Math.max(1, notice.attempt),
    details: [action?.provider, notice.message, action?.message, action?.link]
      .filter((part): part is string => typeof part === 'string' && part !== '')
      .join(' · '),
  };
}
