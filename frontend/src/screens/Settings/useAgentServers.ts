import { useCallback, useEffect, useState } from 'react';
import { jupyterStatus } from '../../bridge/commands';
import { useConnectorSetupStore } from '../../stores/connectorSetup';
import { useSessionStore } from '../../stores/session';
import { mcpServerLine, type McpServerLine } from '../../core/mcpServers';

interface AgentServers {
  servers: McpServerLine[];
  jupyterInstalled: boolean;
}

async function readAgentServers(): Promise<AgentServers> {
  const client = useSessionStore.getState().agentClient();
  const listed = client ? await client.listMcpServers().catch(() => []) : [];
  const jupyter = (await jupyterStatus().catch(() => null)) as { installed?: unknown } | null;
  return { servers: listed.map(mcpServerLine), jupyterInstalled: jupyter?.installed === true };
}

/**
 * The agent's MCP servers and the JupyterLab status, read again whenever the connection becomes
 * ready, whenever a set-up ends, and on `reload`.
 */
export function useAgentServers() {
  const status = useSessionStore((state) => state.status);
  const generation = useConnectorSetupStore((state) => state.generation);
  const [asked, setAsked] = useState(0);
  const [known, setKnown] = useState<AgentServers>({ servers: [], jupyterInstalled: false });

  useEffect(() => {
    if (status !== 'ready') return;
    let current = true;
    void readAgentServers().then((read) => current && setKnown(read));
    return () => {
      current = false;
    };
  }, [status, generation, asked]);

  const reload = useCallback(() => setAsked((count) => count + 1), []);
  return { ready: status === 'ready', ...known, reload };
}
