// The agent server's catalogue: the skills, agents and commands a turn can use.
import { asList, asObject, asText, objectOrEmpty } from '../core/jsonShape';
import type { AgentServerHttp } from './agentServerHttp';
import { commandRecord, type CommandRecord } from '../core/agentRecords';

export type CatalogueCalls = ReturnType<typeof catalogueCalls>;

export function catalogueCalls(http: AgentServerHttp) {
  return {
    async listSkills(): Promise<unknown[]> {
      const answer = await http.request('GET', '/skill', {
        folder: true,
        failure: 'Failed to list skills',
      });
      const skills = asList(answer) ?? asList(asObject(answer)?.data) ?? [];
      const name = (skill: unknown) => asText(asObject(skill)?.name) ?? '';
      return [...skills].sort((a, b) => name(a).localeCompare(name(b)));
    },

    async listAgents(): Promise<unknown[]> {
      const agents = asList(
        await http.request('GET', '/agent', { failure: 'Failed to list agents' }),
      );
      const toolIds = await http
        .request('GET', '/experimental/tool/ids', {
          folder: true,
          failure: 'Failed to list agents',
        })
        .catch(() => undefined);
      const ids = asList(toolIds);
      if (!agents || !ids || !ids.every((id) => typeof id === 'string')) return agents ?? [];
      return agents.map((agent) => ({ ...objectOrEmpty(agent), toolIds: ids }));
    },

    async listCommands(): Promise<CommandRecord[]> {
      const answer = await http.request('GET', '/command', {
        folder: true,
        failure: 'Failed to list commands',
      });
      return (asList(answer) ?? []).map(commandRecord);
    },
  };
}
