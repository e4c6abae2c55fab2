// The turns of an agent server session: its messages, the prompts, shell lines and commands sent
// to it, and undoing, interrupting or compacting them.
import { segment, type AgentServerHttp } from './agentServerHttp';
import { promptBody, type PromptFile } from './promptBody';
import { messageRecords, type MessageRecord } from '../core/agentRecords';

export const NO_COMPACTION_MODEL = 'No model to compact with — pick one in the model picker first.';

export type TurnCalls = ReturnType<typeof turnCalls>;

export function turnCalls(http: AgentServerHttp, readDefaultModel: () => Promise<string | null>) {
  return {
    async getMessages(sessionId: string): Promise<MessageRecord[]> {
      const answer = await http.request('GET', `/session/${segment(sessionId)}/message`, {
        failure: 'Failed to load messages',
      });
      return messageRecords(answer);
    },

    async appendTextPart(
      sessionId: string,
      messageID: string,
      text: string,
      partId: string,
    ): Promise<string> {
      const path = `/session/${segment(sessionId)}/message/${segment(messageID)}/part/${segment(partId)}`;
      await http.request('PATCH', path, {
        body: {
          id: partId,
          sessionID: sessionId,
          messageID,
          type: 'text',
          text,
          synthetic: true,
          metadata: { ruvo: { source: 'background-review' } },
        },
        folder: true,
        failure: 'Failed to persist background result',
      });
      return partId;
    },

    async revert(sessionId: string, messageID: string, partID?: string): Promise<void> {
      await http.request('POST', `/session/${segment(sessionId)}/revert`, {
        body: { messageID, ...(partID !== undefined ? { partID } : {}) },
        failure: 'Failed to revert the message',
      });
    },

    async abortSession(sessionId: string): Promise<void> {
      await http.request('POST', `/session/${segment(sessionId)}/abort`, {
        body: {},
        failure: 'Failed to interrupt the session',
      });
    },

    async compactSession(sessionId: string, providerID?: string, modelID?: string): Promise<void> {
      if (!providerID || !modelID) {
        const model = splitAtFirstSlash(await readDefaultModel());
        providerID ||= model?.providerID;
        modelID ||= model?.modelID;
      }
      if (!providerID || !modelID) throw new Error(NO_COMPACTION_MODEL);
      await http.request('POST', `/session/${segment(sessionId)}/summarize`, {
        body: { providerID, modelID },
        slow: true,
        failure: 'Failed to compact the session',
      });
    },

    async sendPrompt(
      sessionId: string,
      text: string,
      agent?: string,
      model?: string,
      variant?: string,
      files?: PromptFile[],
    ): Promise<void> {
      await http.request('POST', `/session/${segment(sessionId)}/prompt_async`, {
        body: promptBody(text, { agent, model, variant, files }),
        failure: 'Failed to send prompt',
      });
    },

    async runShell(sessionId: string, command: string, agent?: string): Promise<void> {
      await http.request('POST', `/session/${segment(sessionId)}/shell`, {
        body: { agent: agent ?? 'build', command },
        slow: true,
        failure: 'Command failed to run',
      });
    },

    async runCommand(sessionId: string, command: string, commandArguments?: string): Promise<void> {
      await http.request('POST', `/session/${segment(sessionId)}/command`, {
        body: {
          command,
          ...(commandArguments !== undefined ? { arguments: commandArguments } : {}),
        },
        slow: true,
        failure: `Failed to run /${command}`,
      });
    },
  };
}

function splitAtFirstSlash(
  model: string | null,
): { providerID: string; modelID: string } | undefined {
  if (model === null) return undefined;
  const slash = model.indexOf('/');
  if (slash <= 0) return undefined;
  return { providerID: model.slice(0, slash), modelID: model.slice(slash + 1) };
}
