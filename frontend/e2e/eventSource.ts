// The agent client reads its events through an EventSource, as in the page; this Node has none of
// its own, so it gets undici's, the one Node itself is built on.
import { EventSource } from 'undici';

globalThis.EventSource ??= EventSource as unknown as typeof globalThis.EventSource;
