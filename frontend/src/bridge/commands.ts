// One wrapper per back-end command, gathered from one module per area. Outside the desktop each
// answers its fixed fallback; in browser mode a few go to the gateway's /v1 routes instead.
export * from './runtimeCommands';
export * from './shellCommands';
export * from './workspaceCommands';
export * from './fileCommands';
export * from './agentConfigCommands';
export * from './notebookCommands';
export * from './provenanceCommands';
export * from './runsCommands';
export * from './artifactHistoryCommands';
export * from './gatewayCommands';
export * from './terminalCommands';
export * from './agentToolCommands';
export * from './computeCommands';
export * from './accountCommands';
