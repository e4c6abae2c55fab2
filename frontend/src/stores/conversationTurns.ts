// Turns: sending prompts, shell commands and slash commands, reverting and editing a message,
// compacting the context, and stopping a turn.
import { promptFiles, type Attachment } from '../agent/attachments';
import type { PromptFile } from '../agent/promptBody';
import { ApiError, TIMED_OUT } from '../agent/apiError';
import { NOT_CONNECTED } from '../agent/connectionLoop';
import { appendBlock, withToolStatus } from '../agent/threadBlocks';
import { isGoalContinuation } from '../agent/threadHistory';
import { asObject, asText } from '../core/jsonShape';
import { CONNECTION_POLL_MS, type ConversationState } from './conversationState';
import type { ConversationDeps, TurnClient } from './conversationTypes';
import { resolveModelChoice, type ModelChoice } from './modelChoice';
import { DRAFT_KEY, without } from './sessionFields';

export const SEND_RETRY_MS = 600;
export const REVERT_ATTEMPTS = 5;
export const REVERT_WAIT_MS = 200;
export const REVERT_FAILED = 'Failed to revert the message.';

/**
 * Whether a failed request provably never reached the server. A refused connection makes fetch
 * fail with a TypeError before anything is sent; a timeout or an answer of the server may mean
 * the prompt arrived, and sending it again would run the turn twice.
 */
export function neverReachedServer(error: unknown): boolean {
  if (error instanceof ApiError) return false;
  if (error instanceof Error && error.message === TIMED_OUT) return false;
  return error instanceof TypeError;
}

export function createConversationTurns(
  deps: ConversationDeps,
  state: ConversationState,
  refreshSessions: () => Promise<void>,
  setSessionModel: (key: string, model: string) => void,
) {
  const { get, set, log } = deps;
  const {
    interrupted,
    lastEvent,
    sentAt,
    updateThread,
    setSending,
    setRunning,
    stopRunning,
    folderOf,
    rootOf,
    clientFor,
  } = state;

  /** Everything kept under the draft's key now belongs to the new session. */
  function moveDraft(draftKey: string, sessionId: string): void {
    const state = get();
    const moved = <T>(map: Record<string, T>): Record<string, T> => {
      const copy = without(map, draftKey);
      if (draftKey in map) copy[sessionId] = map[draftKey]!;
      return copy;
    };
    const sendingSessions = without(state.sendingSessions, draftKey);
    sendingSessions[sessionId] = true;
    const sessionModels = moved(state.sessionModels);
    const sessionVariants = moved(state.sessionVariants);
    // The new session holds nothing the draft does not show; reading its history now could race
    // the server storing the prompt and replace the echoed message with an empty one.
    const threads = moved(state.threads);
    if (threads[sessionId]) threads[sessionId] = { ...threads[sessionId], loaded: true };
    set({
      threads,
      sessionAgents: moved(state.sessionAgents),
      panes: moved(state.panes),
      sendingSessions,
      sessionModels,
      sessionVariants,
      draftWorkspaces: without(state.draftWorkspaces, draftKey),
      currentId: sessionId,
    });
    deps.saveChoices(sessionModels, sessionVariants);
    deps.carryScroll?.(`chat:${draftKey}`, `chat:${sessionId}`);
  }

  async function createSession(client: TurnClient): Promise<string> {
    try {
      return await client.createSession();
    } catch {
      await deps.sleep(SEND_RETRY_MS);
      return client.createSession();
    }
  }

  async function postPrompt(
    client: TurnClient,
    sessionId: string,
    text: string,
    choice: ModelChoice,
    files: PromptFile[],
  ): Promise<void> {
    const send = () =>
      client.sendPrompt(
        sessionId,
        text,
        choice.agent,
        choice.model,
        choice.variant,
        files.length > 0 ? files : undefined,
      );
    try {
      await send();
    } catch (error) {
      if (!neverReachedServer(error)) throw error;
      log(`send POST refused, retrying → ${sessionId}`);
      await deps.sleep(SEND_RETRY_MS);
      await send();
    }
  }

  interface Turn {
    /** What the thread shows as the user's message. */
    echo: string;
    /** Makes the request; `choice` is the conversation's agent, model and variant. */
    request: (client: TurnClient, id: string, choice: ModelChoice) => Promise<void>;
    /** Shell and command turns run while their request is open. */
    runsDuringRequest: boolean;
    shellTurn: boolean;
  }

  /** Whether events of the session arrived since `mark` (its event number before a request). */
  const heardSince = (sessionId: string, mark: number) => (lastEvent.get(sessionId) ?? 0) > mark;

  async function sendTurn(turn: Turn, sessionId?: string, draftKey?: string) {
    const client = deps.client();
    if (!client) {
      set({ error: NOT_CONNECTED });
      return null;
    }
    const key = sessionId ?? draftKey ?? get().currentId ?? DRAFT_KEY;
    if (get().sendingSessions[key]) return null;
    setSending(key, true);
    if (!isGoalContinuation(turn.echo))
      updateThread(key, (thread) => appendBlock(thread, { kind: 'user', text: turn.echo }));
    let sending = key;
    try {
      let id = sessionId ?? (draftKey === undefined ? get().currentId : null);
      const folder = id ? (folderOf(id) ?? get().workspace) : (get().draftWorkspaces[key] ?? null);
      const choice = resolveModelChoice(get(), key, folder);
      if (!id) {
        await deps.enterDraftFolder(key);
        id = await createSession(deps.client() ?? client);
        moveDraft(key, id);
        sending = id;
        void refreshSessions();
      }
      interrupted.delete(id);
      log(`turn → ${id}`);
      set({ stepCounts: without(get().stepCounts, id) });
      const current = clientFor(id) ?? client;
      if (turn.runsDuringRequest) {
        setRunning(id, true);
        if (turn.shellTurn) set({ shellTurns: { ...get().shellTurns, [id]: true } });
        const mark = lastEvent.get(id) ?? 0;
        try {
          await turn.request(current, id, choice);
        } catch (error) {
          if (!heardSince(id, mark)) {
            stopRunning(id);
            throw error;
          }
          log(`turn POST dropped mid-turn, still running → ${id}`);
          return id;
        }
        setRunning(id, false);
      } else {
        if (choice.model !== undefined && get().sessionModels[id] !== choice.model)
          setSessionModel(id, choice.model);
        log(`send POST → ${id} (streams=${deps.streamCount?.() ?? 0})`);
        const started = deps.now();
        await turn.request(current, id, choice);
        log(`send POST ok ${id} ${deps.now() - started}ms`);
        sentAt.set(id, deps.now());
        setRunning(id, true);
      }
      log('turn OK');
      return id;
    } catch (error) {
      const message = deps.errorText(error);
      log(`turn FAILED: ${message}`);
      set({ error: message });
      updateThread(sending, (thread) =>
        appendBlock(thread, {
          kind: 'status-line',
          text: deps.text.sendFailed(message),
          tone: 'error',
        }),
      );
      return sessionId ?? get().currentId;
    } finally {
      setSending(sending, false);
    }
  }

  async function sendPrompt(
    text: string,
    sessionId?: string,
    draftKey?: string,
    attachments: Attachment[] = [],
  ): Promise<string | null> {
    return sendEchoed(text, text, sessionId, draftKey, attachments);
  }

  /** A prompt turn whose thread shows `echo` in place of the text sent. */
  async function sendEchoed(
    echo: string,
    text: string,
    sessionId?: string,
    draftKey?: string,
    attachments: Attachment[] = [],
  ): Promise<string | null> {
    while (get().modelSwitching) await deps.sleep(CONNECTION_POLL_MS);
    return sendTurn(
      {
        echo,
        request: async (client, id, choice) => {
          const { files, unsent } = await promptFiles(attachments, deps.readFile);
          if (unsent.length > 0) deps.showError(deps.text.imagesUnsent(unsent.join(', ')));
          await postPrompt(client, id, text, choice, files);
        },
        runsDuringRequest: false,
        shellTurn: false,
      },
      sessionId,
      draftKey,
    );
  }

  function primaryAgent(): string {
    for (const agent of get().agents) {
      const entry = agent as { name?: unknown; mode?: unknown };
      if (entry.mode === 'primary' && typeof entry.name === 'string') return entry.name;
    }
    return 'build';
  }

  async function runShell(command: string, sessionId?: string, draftKey?: string) {
    await sendTurn(
      {
        echo: `! ${command}`,
        request: (client, id) => client.runShell(id, command, primaryAgent()),
        runsDuringRequest: true,
        shellTurn: true,
      },
      sessionId,
      draftKey,
    );
  }

  async function runCommand(name: string, args: string, sessionId?: string, draftKey?: string) {
    if (name === 'new' || name === 'clear') {
      deps.startDraftInCurrentWorkspace(draftKey ?? DRAFT_KEY);
      return;
    }
    const trimmed = args.trim();
    await sendTurn(
      {
        echo: trimmed === '' ? `/${name}` : `/${name} ${trimmed}`,
        request: (client, id) => client.runCommand(id, name, trimmed === '' ? undefined : trimmed),
        runsDuringRequest: true,
        shellTurn: false,
      },
      sessionId,
      draftKey,
    );
  }

  async function revertMessage(messageID: string, sessionId?: string): Promise<boolean> {
    const id = sessionId ?? get().currentId;
    const client = id ? clientFor(id) : null;
    if (!client || !id) return false;
    if (get().runningSessions[id]) await interrupt(id);
    let failure: unknown;
    for (let attempt = 0; attempt < REVERT_ATTEMPTS; attempt++) {
      try {
        await client.revert(id, messageID);
        updateThread(id, (thread) => {
          const at = thread.blocks.findIndex(
            (block) => block.kind === 'user' && block.messageID === messageID,
          );
          return at < 0 ? thread : { ...thread, blocks: thread.blocks.slice(0, at), index: {} };
        });
        return true;
      } catch (error) {
        failure = error;
        await deps.sleep(REVERT_WAIT_MS);
      }
    }
    const text = failure instanceof Error && failure.message ? failure.message : '';
    set({ error: text || REVERT_FAILED });
    return false;
  }

  async function editMessage(messageID: string, text: string, sessionId?: string) {
    const id = sessionId ?? get().currentId;
    if (!id || !(await revertMessage(messageID, id))) return;
    await sendPrompt(text, id);
  }

  async function compactContext(sessionId?: string): Promise<void> {
    const id = sessionId ?? get().currentId;
    const client = id ? clientFor(id) : null;
    if (!client || !id) return;
    if (get().runningSessions[id]) {
      deps.showError(deps.text.compactWhileRunning);
      return;
    }
    set({ compactingSessions: { ...get().compactingSessions, [id]: true } });
    const model = asObject(get().sessions.find((session) => session.id === id)?.model);
    try {
      await client.compactSession(id, asText(model?.providerID), asText(model?.modelID));
    } catch (error) {
      set({
        compactingSessions: without(get().compactingSessions, id),
        error: deps.errorText(error),
      });
      deps.showError(deps.text.compactFailed);
    }
  }

  async function interrupt(sessionId?: string): Promise<void> {
    const id = sessionId ?? get().currentId;
    const client = id ? clientFor(id) : null;
    if (!client || !id) return;
    // Its sub-agents stop with it: their idle events must not count as finished turns either.
    const stopped = [
      id,
      ...Object.keys(get().sessionParents).filter((child) => child !== id && rootOf(child) === id),
    ];
    for (const session of stopped) interrupted.add(session);
    try {
      await client.abortSession(id);
    } catch (error) {
      // A server that does not answer the stop in time cannot be trusted to end the turn: it ends
      // here, and the user is told that the server may still be working.
      if (error instanceof Error && error.message === TIMED_OUT)
        deps.showError(deps.text.stopUnanswered);
      else {
        for (const session of stopped) interrupted.delete(session);
        set({ error: deps.errorText(error) });
        return;
      }
    }
    for (const session of stopped) {
      stopRunning(session);
      if (session in get().threads)
        updateThread(session, (thread) =>
          withToolStatus(thread, ['running', 'waiting-approval'], 'pending'),
        );
    }
    updateThread(id, (thread) =>
      appendBlock(thread, { kind: 'status-line', text: deps.text.interrupted, tone: 'error' }),
    );
    const gone = new Set(stopped);
    set({
      questions: get().questions.filter((question) => !gone.has(question.sessionId)),
      permissions: get().permissions.filter((permission) => !gone.has(permission.sessionId)),
    });
  }

  return {
    sendPrompt,
    sendEchoed,
    runShell,
    runCommand,
    revertMessage,
    editMessage,
    compactContext,
    interrupt,
  };
}
