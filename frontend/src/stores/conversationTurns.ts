// Turns: sending prompts, shell commands and slash commands, and the controls of a turn.
import { promptFiles, type Attachment } from '../agent/attachments';
import type { PromptFile } from '../agent/promptBody';
import { CONNECTION_POLL_MS, type ConversationState } from './conversationState';
import type { ConversationDeps, TurnClient } from './conversationTypes';
import type { ModelChoice } from './modelChoice';
import { DRAFT_KEY } from './sessionFields';
import { createTurnControls } from './turnControls';
import { createTurnSending, neverReachedServer, SEND_RETRY_MS } from './turnSending';

export function createConversationTurns(
  deps: ConversationDeps,
  state: ConversationState,
  refreshSessions: () => Promise<void>,
  setSessionModel: (key: string, model: string) => void,
) {
  const { get, log } = deps;
  const { sendTurn } = createTurnSending(deps, state, refreshSessions, setSessionModel);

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

  const { revertMessage, editMessage, compactContext, interrupt } = createTurnControls(
    deps,
    state,
    sendPrompt,
  );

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
