// Runs the stand-in agent of tests/fakes as a real child process, with node playing the back
// end's part: start, lines out and in, and the exit event.
import { spawn, type ChildProcess } from 'node:child_process';
import { createInterface } from 'node:readline';
import { resolve } from 'node:path';
import type { AcpBackEnd } from './transport';

export const agentScript = resolve(import.meta.dirname, '../../../tests/fakes/echo-acp-agent');
const children: ChildProcess[] = [];

/** Ends every agent started so far. */
export function killAgents(): void {
  for (const child of children.splice(0)) child.kill();
}

/** Runs agents as the back end does: one child per id, its stdout lines and its exit as events. */
export function childBackEnd(): AcpBackEnd {
  const running = new Map<string, ChildProcess>();
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const fire = (event: string, payload: unknown) =>
    listeners.get(event)?.forEach((listener) => listener(payload));
  return {
    desktop: true,
    start(agentId, command, args) {
      const child = spawn(command, args, { stdio: ['pipe', 'pipe', 'ignore'] });
      children.push(child);
      running.set(agentId, child);
      createInterface({ input: child.stdout }).on('line', (line) =>
        fire('acp:line', { agentId, line }),
      );
      child.on('exit', (code) => fire('acp:exit', { agentId, reason: `echo exited (${code})` }));
      return Promise.resolve();
    },
    send(agentId, line) {
      const child = running.get(agentId);
      if (!child) return Promise.reject(new Error('that agent is not running'));
      child.stdin!.write(line.endsWith('\n') ? line : line + '\n');
      return Promise.resolve();
    },
    stop(agentId) {
      running.get(agentId)?.kill();
      running.delete(agentId);
      return Promise.resolve();
    },
    listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      listeners.set(event, set);
      set.add(handler as (payload: unknown) => void);
      return () => set.delete(handler as (payload: unknown) => void);
    },
  };
}
