// What a tool call does beyond its block: connecting the ssh host it is about to use, and showing
// the files it presents.
import { emptyThread } from '../agent/threadBlocks';
import type { ToolEvent } from '../agent/toolBlock';
import { presentationFromToolCall, type PresentedArtifact } from '../agent/toolArtifacts';
import { RememberedKeys } from '../agent/autoRecorder';
import { asObject, asText } from '../core/jsonShape';
import { samePath } from '../core/normalizedPath';
import type { ConversationState } from './conversationState';
import type { ConversationDeps } from './conversationTypes';

export const SOURCE_NOT_CONNECTED = 'The source workspace is not connected.';

export function createToolCallEffects(
  deps: ConversationDeps,
  state: ConversationState,
  refreshSessions: () => Promise<void>,
) {
  const { get, set } = deps;
  const { folderOf, rootOf, clientFor } = state;

  /** Tool calls whose ssh host was handed to the ssh session store. */
  const sshCalls = new RememberedKeys();

  function noteSsh(event: ToolEvent): void {
    if (event.tool !== 'ssh_connect' || (event.status !== 'running' && event.status !== 'pending'))
      return;
    const host = asText(asObject(event.input)?.host)?.trim();
    if (!host || sshCalls.has(event.callId)) return;
    sshCalls.add(event.callId);
    deps.sshConnect?.(host);
  }

  /** Session and call of every panel shown, so that a repeated event does not show it twice. */
  const presented = new RememberedKeys();

  function notePresentation(event: ToolEvent): void {
    const presentation = presentationFromToolCall(event);
    if (presentation?.mode !== 'panel') return;
    const key = `${event.sessionId}:${event.callId}`;
    if (presented.has(key)) return;
    presented.add(key);
    if (presentation.target === 'new-session') void presentInNewSession(event, presentation);
    else deps.presentArtifact?.(event.sessionId, presentation);
  }

  async function presentInNewSession(event: ToolEvent, presentation: PresentedArtifact) {
    const client = clientFor(event.sessionId);
    const folder = folderOf(rootOf(event.sessionId));
    const workspace = get().workspace;
    const elsewhere = folder !== undefined && !(workspace && samePath(folder, workspace));
    try {
      if (!client || (elsewhere && client === deps.client())) throw new Error(SOURCE_NOT_CONNECTED);
      const { ref } = presentation;
      const id = await client.createSession(ref.presentation?.title ?? ref.filename);
      await refreshSessions();
      if (!get().sessions.some((session) => session.id === id)) {
        const created = { id, title: ref.presentation?.title ?? ref.filename };
        set({
          sessions: [{ ...created, ...(folder ? { directory: folder } : {}) }, ...get().sessions],
        });
      }
      set({ threads: { ...get().threads, [id]: { ...emptyThread(), loaded: true } } });
      deps.presentArtifact?.(id, { ...presentation, target: 'new-screen' });
    } catch (error) {
      set({ error: deps.errorText(error) });
    }
  }

  return { noteSsh, notePresentation };
}
