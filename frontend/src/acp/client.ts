// An agent that speaks the Agent Client Protocol, driven with the same operations as the agent
// server's client so that the session store can use either.
import { AgentConnection, type ToolStatus } from '../agent/agentConnection';
import { JsonRpcError, JsonRpcPeer } from './jsonRpcPeer';
import { messageOf, text, type Json } from './acpValues';
import { isObject } from '../core/jsonShape';
import { PermissionRequests } from './permissionRequests';
import { AcpReplay, toolOutput, toolStatusOf, type ReplayMessage } from './replay';
import { configOptionsOf, type ModelInfo, type SessionState } from './sessionState';
import type { LineTransport } from './transport';

export const PROTOCOL_VERSION = 1;
const LIST_PAGE_LIMIT = 20;

export type McpServerEntry =
  | { name: string; command: string; args: string[]; env: { name: string; value: string }[] }
  | { type: 'http'; name: string; url: string; headers: { name: string; value: string }[] };

export interface OwnedSessions {
  has(id: string): boolean;
  add(id: string): void;
}

export class AcpAgentClient extends AgentConnection {
  readonly peer: JsonRpcPeer;
  private agentInfo: Json = {};
  private agentCapabilities: Json = {};
  private authMethods: Json[] = [];
  private readonly sessions = new Map<string, SessionState>();
  private readonly known = new Map<string, { cwd?: string; title?: string }>();
  private mcpServers: (McpServerEntry & { type?: string })[] = [];
  private readonly replays = new Map<string, AcpReplay>();
  private commands: { name: string; description: string; source: 'command' }[] = [];
  private readonly permissions = new PermissionRequests((event) => this.emit(event));

  constructor(
    transport: LineTransport,
    private cwd: string,
    private readonly label: string,
    private readonly owned?: OwnedSessions,
  ) {
    super();
    this.peer = new JsonRpcPeer(transport, {
      notification: (method, params) => this.notified(method, params),
      request: (method, params) => this.requested(method, params),
      close: (reason) => this.peerClosed(reason),
    });
  }

  get name(): string {
    return this.label || text(this.agentInfo.title) || text(this.agentInfo.name) || 'ACP agent';
  }

  async connect(): Promise<void> {
    if (this.getStatus() === 'ready') return;
    this.setStatus('connecting');
    try {
      const answer = await this.peer.request('initialize', {
        protocolVersion: PROTOCOL_VERSION,
        clientCapabilities: { fs: { readTextFile: false, writeTextFile: false }, terminal: false },
      });
      const result = isObject(answer) ? answer : {};
      this.agentInfo = isObject(result.agentInfo) ? result.agentInfo : {};
      this.agentCapabilities = isObject(result.agentCapabilities) ? result.agentCapabilities : {};
      this.authMethods = Array.isArray(result.authMethods)
        ? result.authMethods.filter(isObject)
        : [];
      if (result.protocolVersion !== PROTOCOL_VERSION) {
        this.emit({
          type: 'error',
          sessionId: '',
          message: `${this.name} negotiated ACP protocol version ${String(result.protocolVersion)}, not ${PROTOCOL_VERSION}`,
        });
      }
      this.setStatus('ready');
    } catch (error) {
      this.setStatus('offline');
      throw error;
    }
  }

  close(): void {
    this.peer.close();
    this.setStatus('offline');
  }

  setCwd(cwd: string): void {
    this.cwd = cwd;
  }

  setMcpServers(servers: McpServerEntry[]): void {
    this.mcpServers = servers;
  }

  private get capabilities() {
    const session = isObject(this.agentCapabilities.sessionCapabilities)
      ? this.agentCapabilities.sessionCapabilities
      : {};
    return {
      replay: this.agentCapabilities.loadSession === true,
      list: 'list' in session,
      remove: 'delete' in session,
      resume: 'resume' in session,
    };
  }

  private serversForRequest() {
    const accepted = isObject(this.agentCapabilities.mcpCapabilities)
      ? this.agentCapabilities.mcpCapabilities
      : {};
    return this.mcpServers.filter((server) => !server.type || accepted[server.type] === true);
  }

  private blank(id: string, cwd?: string): SessionState {
    const known = this.known.get(id);
    return {
      title: known?.title ?? 'Session',
      cwd: cwd ?? known?.cwd ?? this.cwd,
      configOptions: [],
      text: new Map(),
      reasoning: new Map(),
      models: [],
      currentModelId: null,
      promptRunning: false,
      turn: 0,
    };
  }

  /** A sign-in the agent needs is its own: say how to give it one. */
  private explained(error: unknown): Error {
    if (!(error instanceof JsonRpcError) || error.code !== -32000)
      return error instanceof Error ? error : new Error(String(error));
    const methods = this.authMethods.map((method) => text(method.name) ?? text(method.id) ?? '');
    const offers = methods.length ? ` (it offers ${methods.join(', ')})` : '';
    return new Error(
      `${this.name} is not signed in: ${error.message}. Its sign-in is its own — run the agent's login command in a terminal${offers}, then reconnect in Settings → Runtime.`,
    );
  }

  async createSession(title?: string): Promise<string> {
    let answer: unknown;
    try {
      answer = await this.peer.request('session/new', {
        cwd: this.cwd,
        mcpServers: this.serversForRequest(),
      });
    } catch (error) {
      throw this.explained(error);
    }
    const result = isObject(answer) ? answer : {};
    const id = String(result.sessionId);
    this.owned?.add(id);
    const state = this.blank(id, this.cwd);
    state.title = title ?? 'New session';
    state.configOptions = Array.isArray(result.configOptions) ? result.configOptions : [];
    const models = isObject(result.models) ? result.models : {};
    state.models = Array.isArray(models.availableModels)
      ? (models.availableModels.filter(isObject) as unknown as ModelInfo[])
      : [];
    state.currentModelId = typeof models.currentModelId === 'string' ? models.currentModelId : null;
    this.sessions.set(id, state);
    return id;
  }

  async listSessions(): Promise<
    { id: string; title: string; directory: string; updated?: number }[]
  > {
    const local = [...this.sessions].map(([id, state]) => ({
      id,
      title: state.title,
      directory: state.cwd,
    }));
    if (!this.capabilities.list) return local;
    const listed: { id: string; title: string; directory: string; updated?: number }[] = [];
    try {
      let cursor: unknown = undefined;
      for (let page = 0; page < LIST_PAGE_LIMIT; page += 1) {
        const answer = await this.peer.request('session/list', cursor ? { cursor } : {});
        const result = isObject(answer) ? answer : {};
        for (const entry of Array.isArray(result.sessions) ? result.sessions : []) {
          if (!isObject(entry) || typeof entry.sessionId !== 'string') continue;
          if (this.owned && !this.owned.has(entry.sessionId)) continue;
          const title = text(entry.title) ?? this.sessions.get(entry.sessionId)?.title ?? 'Session';
          const updated = typeof entry.updatedAt === 'string' ? Date.parse(entry.updatedAt) : NaN;
          const directory = text(entry.cwd) ?? this.sessions.get(entry.sessionId)?.cwd ?? '';
          if (text(entry.cwd)) this.known.set(entry.sessionId, { cwd: entry.cwd as string, title });
          listed.push({
            id: entry.sessionId,
            title,
            directory,
            ...(Number.isFinite(updated) ? { updated } : {}),
          });
        }
        cursor = result.nextCursor;
        if (!cursor) break;
      }
    } catch {
      return local;
    }
    const seen = new Set(listed.map((entry) => entry.id));
    return [...listed, ...local.filter((entry) => !seen.has(entry.id))];
  }

  async getMessages(id: string): Promise<ReplayMessage[]> {
    if (!this.capabilities.replay || this.sessions.get(id)?.promptRunning) return [];
    const before = this.sessions.get(id);
    if (!before) this.sessions.set(id, this.blank(id));
    const replay = new AcpReplay();
    this.replays.set(id, replay);
    try {
      await this.peer.request('session/load', {
        sessionId: id,
        cwd: before?.cwd ?? this.cwd,
        mcpServers: this.serversForRequest(),
      });
    } catch {
      return [];
    } finally {
      this.replays.delete(id);
    }
    return replay.finish(Date.now());
  }

  private async ensureSession(id: string): Promise<SessionState> {
    const existing = this.sessions.get(id);
    if (existing) return existing;
    const { resume, replay } = this.capabilities;
    if (!resume && !replay) throw new Error(`unknown session ${id}`);
    const state = this.blank(id);
    this.sessions.set(id, state);
    const params = { sessionId: id, cwd: state.cwd, mcpServers: this.serversForRequest() };
    try {
      if (resume) await this.peer.request('session/resume', params);
      else {
        this.replays.set(id, new AcpReplay());
        try {
          await this.peer.request('session/load', params);
        } finally {
          this.replays.delete(id);
        }
      }
    } catch (error) {
      this.sessions.delete(id);
      throw this.explained(error);
    }
    return state;
  }

  async sendPrompt(id: string, prompt: string): Promise<void> {
    let state: SessionState;
    try {
      state = await this.ensureSession(id);
    } catch (error) {
      this.emit({ type: 'error', sessionId: id, message: messageOf(error) });
      this.emit({ type: 'session.idle', sessionId: id });
      return;
    }
    state.promptRunning = true;
    state.turn += 1;
    try {
      const answer = await this.peer.request(
        'session/prompt',
        { sessionId: id, prompt: [{ type: 'text', text: prompt }] },
        0,
      );
      state.promptRunning = false;
      const stopReason = isObject(answer) ? answer.stopReason : undefined;
      if (typeof stopReason === 'string' && stopReason !== 'end_turn' && stopReason !== 'cancelled')
        this.emit({ type: 'error', sessionId: id, message: `the turn stopped: ${stopReason}` });
      this.emit({ type: 'session.idle', sessionId: id });
    } catch (error) {
      if (!state.promptRunning) return;
      state.promptRunning = false;
      this.emit({ type: 'error', sessionId: id, message: this.explained(error).message });
      this.emit({ type: 'session.idle', sessionId: id });
    }
  }

  runCommand(id: string, command: string, args?: string): Promise<void> {
    return this.sendPrompt(id, `/${command}${args ? ` ${args}` : ''}`);
  }

  abortSession(id: string): void {
    this.peer.notify('session/cancel', { sessionId: id });
  }

  async deleteSession(id: string): Promise<void> {
    const state = this.sessions.get(id);
    this.sessions.delete(id);
    if (!this.capabilities.remove) return;
    try {
      await this.peer.request('session/delete', { sessionId: id });
    } catch (error) {
      if (state) this.sessions.set(id, state);
      throw error;
    }
  }

  renameSession(id: string, title: string): void {
    const state = this.sessions.get(id);
    if (state) state.title = title;
  }

  listCommands() {
    return this.commands;
  }

  listAgents() {
    return [{ name: text(this.agentInfo.name) ?? 'acp', description: this.name }];
  }

  listSkills(): unknown[] {
    return [];
  }

  listQuestions(): unknown[] {
    return [];
  }

  getDefaultModel(): string | null {
    for (const state of this.sessions.values())
      if (state.currentModelId) return state.currentModelId;
    return null;
  }

  listPermissions(sessionId?: string) {
    return this.permissions.list(sessionId);
  }

  replyPermission(requestId: string, reply: string): void {
    this.permissions.reply(requestId, reply);
  }

  modelsFor(id: string): ModelInfo[] {
    return this.sessions.get(id)?.models ?? [];
  }

  configOptionsFor(id: string): unknown[] {
    const state = this.sessions.get(id);
    if (!state) return [];
    return configOptionsOf(state);
  }

  async setConfigOption(id: string, configId: string, value: string): Promise<unknown[]> {
    const state = this.sessions.get(id);
    if (!state) throw new Error(`unknown session ${id}`);
    if (!state.configOptions.length && configId === 'model' && state.models.length) {
      if (!state.models.some((model) => model.modelId === value))
        throw new Error(`unknown model ${value}`);
      await this.peer.request('session/set_model', { sessionId: id, modelId: value });
      state.currentModelId = value;
      return this.configOptionsFor(id);
    }
    const answer = await this.peer.request('session/set_config_option', {
      sessionId: id,
      configId,
      value,
    });
    if (isObject(answer) && Array.isArray(answer.configOptions))
      state.configOptions = answer.configOptions;
    return state.configOptions;
  }

  /** What ACP has no method for. */
  unsupported(
    what: 'forks' | 'archive' | 'parts' | 'revert' | 'compact' | 'model' | 'shell' | 'questions',
  ): never {
    const texts = {
      forks: 'does not support session forks',
      archive: 'does not support archiving conversations',
      parts: 'does not support synthetic message parts',
      revert: 'does not support reverting messages',
      compact: 'does not support compacting sessions',
      model:
        'owns its own model choice — ACP has no model-setting method (see docs/rfc/multi-agent-acp.md)',
      shell: 'does not support running a shell command outside a turn',
      questions: 'does not ask questions',
    };
    throw new Error(`${this.name} ${texts[what]}`);
  }

  private peerClosed(reason: string): void {
    this.setStatus('offline');
    for (const [id, state] of this.sessions) {
      if (!state.promptRunning) continue;
      state.promptRunning = false;
      this.emit({ type: 'error', sessionId: id, message: reason || 'the agent exited' });
      this.emit({ type: 'session.idle', sessionId: id });
    }
  }

  private requested(method: string, params: unknown): Promise<unknown> {
    if (method !== 'session/request_permission')
      return Promise.reject(new Error(`unsupported: ${method}`));
    return this.permissions.ask(params);
  }

  private notified(method: string, params: unknown): void {
    if (method !== 'session/update' || !isObject(params)) return;
    const sessionId = params.sessionId;
    const update = params.update;
    if (typeof sessionId !== 'string' || !isObject(update)) return;
    const state = this.sessions.get(sessionId);
    const kind = update.sessionUpdate;
    if (kind === 'config_option_update') {
      if (state)
        state.configOptions = Array.isArray(update.configOptions) ? update.configOptions : [];
      return;
    }
    if (kind === 'session_info_update') {
      if (state && typeof update.title === 'string') state.title = update.title;
      return;
    }
    const replay = this.replays.get(sessionId);
    if (replay) {
      replay.add(update);
      return;
    }
    const turn = state?.turn ?? 0;
    const chunk =
      isObject(update.content) && typeof update.content.text === 'string'
        ? update.content.text
        : '';
    switch (kind) {
      case 'agent_message_chunk':
      case 'agent_thought_chunk': {
        const message = kind === 'agent_message_chunk';
        const key = text(update.messageId) ?? `${message ? 'message' : 'thought'}@${turn}`;
        let accumulated = chunk;
        if (state) {
          const map = message ? state.text : state.reasoning;
          accumulated = (map.get(key) ?? '') + chunk;
          map.set(key, accumulated);
        }
        this.emit({
          type: message ? 'text.updated' : 'reasoning.updated',
          sessionId,
          partId: key,
          text: accumulated,
        });
        return;
      }
      case 'tool_call':
      case 'tool_call_update': {
        if (typeof update.toolCallId !== 'string') return;
        const output = toolOutput(update.content);
        this.emit({
          type: 'tool.updated',
          sessionId,
          callId: update.toolCallId,
          tool: text(update.kind) ?? text(update.title) ?? 'tool',
          status: toolStatusOf(update.status) as ToolStatus,
          ...(typeof update.title === 'string' ? { title: update.title } : {}),
          input: update.rawInput,
          ...(output !== undefined ? { output } : {}),
        });
        return;
      }
      case 'available_commands_update':
        this.commands = (Array.isArray(update.availableCommands) ? update.availableCommands : [])
          .filter(isObject)
          .map((command) => ({
            name: text(command.name) ?? '',
            description: text(command.description) ?? '',
            source: 'command' as const,
          }));
        return;
    }
  }
}
