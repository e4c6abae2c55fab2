import { expect, it } from 'vitest';
import { finishedBeforeNextCase, settleInFlightWork } from './inFlight';

it('the end of a case waits for every noted piece of work, failed ones too', async () => {
  let release!: () => void;
  void finishedBeforeNextCase(new Promise<void>((done) => (release = done)));
  finishedBeforeNextCase(Promise.reject(new Error('a failed import'))).catch(() => undefined);
  let settled = false;
  const settling = settleInFlightWork().then(() => (settled = true));
  await new Promise((done) => setImmediate(done));
  expect(settled).toBe(false);
  release();
  await settling;
  expect(settled).toBe(true);
  // What has settled is forgotten: the next case does not wait for it again.
  await settleInFlightWork();
});
