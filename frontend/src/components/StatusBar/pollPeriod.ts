/** Period of the resources, ports and hosts polls. */
export const POLL_EVERY_MS = 60_000;
