// The client of the agent server: its REST paths for sessions, messages, the catalogue and the
// global configuration, and its event stream translated into agent events.
import { AgentConnection } from './agentConnection';
import { apiErrorFor, TIMED_OUT } from './apiError';
import { EventStreamDecoder } from './eventStreamDecoder';
import { EventTranslator } from './eventTranslator';
import {
  asList,
  asObject,
  asText,
  nonEmptyText,
  objectOrEmpty,
  type JsonObject,
} from '../core/jsonShape';
import { newPartId, promptBody, type PromptFile } from './promptBody';
import {
  commandRecord,
  messageRecords,
  pendingPermission,
  pendingQuestion,
  providerRecord,
  sessionSummary,
  type CommandRecord,
  type MessageRecord,
  type PendingPermission,
  type PendingQuestion,
  type Provider,
  type SessionSummary,
} from './records';

export const DEFAULT_BASE_URL = 'http://127.0.0.1:4096';
export const OPEN_TIMED_OUT = 'Timed out opening OpenCode event stream';
export const OPEN_FAILED = 'Could not open OpenCode event stream';
export const NO_COMPACTION_MODEL = 'No model to compact with — pick one in the model picker first.';

/** The reconnect waits of a dropped event stream; after the last failed attempt it reports "error". */
/** Compaction, shell and command requests answer only when their work is done. */
export const SLOW_REQUEST_TIMEOUT_MS = 10 * 60 * 1000;

export const RECONNECT_WAITS_MS = [250, 1000, 2000, 3000, 3000, 3000, 3000, 3000];

export interface AgentServerClientOptions {
  baseUrl?: string;
  username?: string;
  password?: string;
  directory?: string;
  connectTimeoutMs?: number;
  requestTimeoutMs?: number;
  /** Time allowed for a request that runs a model turn or a command before it answers. */
  slowRequestTimeoutMs?: number;
  /** When given, the event stream is read through it instead of an EventSource. */
  fetchImpl?: typeof fetch;
}

export interface SessionQuery {
  limit?: number;
  cursor?: number | null;
  search?: string;
  archived?: boolean;
}

export interface SessionPage {
  sessions: SessionSummary[];
  nextCursor: number | null;
}

/** The agent server release this client is written and tested against. */
export const AGENT_SERVER_VERSION = '1.18.33';

export interface McpServer {
  name: string;
  status: unknown;
  config: unknown;
}

export interface ProviderCatalog {
  all: { id: string; name: string; env: unknown[] }[];
  connected: unknown[];
}

interface RequestOptions {
  body?: unknown;
  folder?: boolean;
  /** Requests the server answers only after a model turn, a command or a reload wait longer. */
  slow?: boolean;
  failure: string;
}

const MAX_SESSION_PAGES = 5;
const MIN_SESSION_PAGE = 50;
const DEFAULT_CONTEXT_LIMIT = { context: 128000, output: 0 };

export function basicCredential(username: string, password: string): string {
  const bytes = new TextEncoder().encode(`${username}:${password}`);
  return btoa(Array.from(bytes, (byte) => String.fromCharCode(byte)).join(''));
}

const segment = encodeURIComponent;

export class AgentServerClient extends AgentConnection {
  readonly baseUrl: string;
  readonly directory: string | undefined;
  private readonly credential: string | undefined;
  private readonly connectTimeoutMs: number;
  private readonly requestTimeoutMs: number;
  private readonly slowRequestTimeoutMs: number;
  private readonly fetchImpl: typeof fetch;
  private readonly fetchedStream: boolean;
  private readonly translator = new EventTranslator();
  private source: EventSource | undefined;
  private streamAbort: AbortController | undefined;
  private reconnectTimer: ReturnType<typeof setTimeout> | undefined;
  private reconnecting = false;
  private closed = false;
  /** Settles an EventSource still opening when it is thrown away, so no caller waits forever. */
  private abandonOpen: (() => void) | undefined;

  constructor(options: AgentServerClientOptions = {}) {
    super();
    this.baseUrl = (options.baseUrl ?? DEFAULT_BASE_URL).replace(/\/$/, '');
    this.directory = options.directory || undefined;
    this.credential =
      options.password === undefined
        ? undefined
        : basicCredential(options.username ?? 'opencode', options.password);
    this.connectTimeoutMs = options.connectTimeoutMs ?? 5000;
    this.requestTimeoutMs = options.requestTimeoutMs ?? 15000;
    this.slowRequestTimeoutMs = options.slowRequestTimeoutMs ?? SLOW_REQUEST_TIMEOUT_MS;
    this.fetchedStream = options.fetchImpl !== undefined;
    this.fetchImpl = options.fetchImpl ?? ((input, init) => fetch(input, init));
  }

  static partId(): string {
    return newPartId();
  }

  // --- requests ----------------------------------------------------------------------------------

  private headers(hasBody: boolean): Record<string, string> {
    return {
      ...(this.credential !== undefined ? { Authorization: `Basic ${this.credential}` } : {}),
      ...(hasBody ? { 'Content-Type': 'application/json' } : {}),
    };
  }

  private url(path: string, folder = false): string {
    if (!folder || this.directory === undefined) return this.baseUrl + path;
    const separator = path.includes('?') ? '&' : '?';
    return `${this.baseUrl}${path}${separator}directory=${encodeURIComponent(this.directory)}`;
  }

  private async request(method: string, path: string, options: RequestOptions): Promise<unknown> {
    const hasBody = options.body !== undefined;
    const init: RequestInit = {
      method,
      headers: this.headers(hasBody),
      body: hasBody ? JSON.stringify(options.body) : undefined,
    };
    const url = this.url(path, options.folder);
    const controller = new AbortController();
    let timedOut = false;
    const timer = setTimeout(
      () => {
        timedOut = true;
        controller.abort();
      },
      options.slow ? this.slowRequestTimeoutMs : this.requestTimeoutMs,
    );
    try {
      const response = await this.fetchImpl(url, { ...init, signal: controller.signal });
      return await this.answer(response, options.failure);
    } catch (error) {
      if (timedOut) throw new Error(TIMED_OUT);
      throw error;
    } finally {
      clearTimeout(timer);
    }
  }

  private async answer(response: Response, failure: string): Promise<unknown> {
    const text = await response.text();
    if (!response.ok) throw apiErrorFor(failure, response.status, text);
    if (text === '') return undefined;
    try {
      return JSON.parse(text) as unknown;
    } catch {
      return text;
    }
  }

  // --- sessions and turns ------------------------------------------------------------------------

  async createSession(title?: string): Promise<string> {
    const answer = await this.request('POST', '/session', {
      body: title !== undefined ? { title } : {},
      folder: true,
      failure: 'Failed to create session',
    });
    return asText(asObject(answer)?.id) ?? '';
  }

  async forkSession(sessionId: string, messageID?: string): Promise<string> {
    const answer = await this.request('POST', `/session/${segment(sessionId)}/fork`, {
      body: messageID !== undefined ? { messageID } : {},
      folder: true,
      failure: 'Failed to fork session',
    });
    return asText(asObject(answer)?.id) ?? '';
  }

  async listSessions(): Promise<SessionSummary[]> {
    return (await this.querySessions({ limit: 200 })).sessions.slice(0, 200);
  }

  async querySessions(options: SessionQuery = {}): Promise<SessionPage> {
    const limit = options.limit ?? 200;
    const collected: SessionSummary[] = [];
    const seen = new Set<string>();
    let cursor = options.cursor ?? null;
    for (let page = 0; page < MAX_SESSION_PAGES; page++) {
      const raw = await this.rawSessionPage({
        limit: Math.max(limit, MIN_SESSION_PAGE),
        cursor,
        search: options.search,
      });
      let added = 0;
      for (const session of raw.sessions) {
        if (seen.has(session.id)) continue;
        seen.add(session.id);
        added++;
        if (options.archived || session.archived === undefined) collected.push(session);
      }
      cursor = raw.nextCursor;
      if (cursor === null || collected.length >= limit || added === 0) break;
    }
    return { sessions: collected, nextCursor: cursor };
  }

  async rawSessionPage(options: SessionQuery = {}): Promise<SessionPage> {
    const limit = options.limit ?? 200;
    const query = new URLSearchParams({ limit: String(limit) });
    if (options.cursor !== undefined && options.cursor !== null)
      query.set('cursor', String(options.cursor));
    if (options.search) query.set('search', options.search);
    const failure = 'Failed to list sessions';
    let answer: unknown;
    try {
      answer = await this.request('GET', `/experimental/session?${query.toString()}`, {
        failure,
      });
    } catch {
      if (options.cursor !== undefined && options.cursor !== null)
        return { sessions: [], nextCursor: null };
      const whole = await this.request('GET', '/session', { failure });
      return { sessions: summaries(whole), nextCursor: null };
    }
    const sessions = summaries(answer);
    const last = sessions.at(-1);
    const nextCursor =
      sessions.length < limit || last?.updated === undefined ? null : last.updated + 1;
    return { sessions, nextCursor };
  }

  async setSessionArchived(sessionId: string, archived: boolean): Promise<void> {
    const path = `/session/${segment(sessionId)}`;
    const session = await this.request('GET', path, {
      failure: 'Failed to read the session',
    });
    const metadata = { ...objectOrEmpty(asObject(session)?.metadata) };
    const own = { ...objectOrEmpty(metadata.ruvo) };
    if (archived) own.archived = Date.now();
    else delete own.archived;
    if (Object.keys(own).length > 0) metadata.ruvo = own;
    else delete metadata.ruvo;
    await this.request('PATCH', path, {
      body: { metadata },
      failure: 'Failed to archive the session',
    });
  }

  async renameSession(sessionId: string, title: string): Promise<void> {
    await this.request('PATCH', `/session/${segment(sessionId)}`, {
      body: { title },
      failure: 'Failed to rename session',
    });
  }

  async moveSession(sessionId: string, directory: string): Promise<void> {
    await this.request('POST', '/experimental/control-plane/move-session', {
      body: { sessionID: sessionId, destination: { directory }, moveChanges: false },
      failure: 'Failed to move session',
    });
  }

  async deleteSession(sessionId: string): Promise<void> {
    await this.request('DELETE', `/session/${segment(sessionId)}`, {
      failure: 'Failed to delete session',
    });
  }

  async getMessages(sessionId: string): Promise<MessageRecord[]> {
    const answer = await this.request('GET', `/session/${segment(sessionId)}/message`, {
      failure: 'Failed to load messages',
    });
    return messageRecords(answer);
  }

  async appendTextPart(
    sessionId: string,
    messageID: string,
    text: string,
    partId: string = newPartId(),
  ): Promise<string> {
    const path = `/session/${segment(sessionId)}/message/${segment(messageID)}/part/${segment(partId)}`;
    await this.request('PATCH', path, {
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
  }

  async revert(sessionId: string, messageID: string, partID?: string): Promise<void> {
    await this.request('POST', `/session/${segment(sessionId)}/revert`, {
      body: { messageID, ...(partID !== undefined ? { partID } : {}) },
      failure: 'Failed to revert the message',
    });
  }

  async abortSession(sessionId: string): Promise<void> {
    await this.request('POST', `/session/${segment(sessionId)}/abort`, {
      body: {},
      failure: 'Failed to interrupt the session',
    });
  }

  async compactSession(sessionId: string, providerID?: string, modelID?: string): Promise<void> {
    if (!providerID || !modelID) {
      const model = splitAtFirstSlash(await this.getDefaultModel());
      providerID ||= model?.providerID;
      modelID ||= model?.modelID;
    }
    if (!providerID || !modelID) throw new Error(NO_COMPACTION_MODEL);
    await this.request('POST', `/session/${segment(sessionId)}/summarize`, {
      body: { providerID, modelID },
      slow: true,
      failure: 'Failed to compact the session',
    });
  }

  async sendPrompt(
    sessionId: string,
    text: string,
    agent?: string,
    model?: string,
    variant?: string,
    files?: PromptFile[],
  ): Promise<void> {
    await this.request('POST', `/session/${segment(sessionId)}/prompt_async`, {
      body: promptBody(text, { agent, model, variant, files }),
      failure: 'Failed to send prompt',
    });
  }

  async runShell(sessionId: string, command: string, agent?: string): Promise<void> {
    await this.request('POST', `/session/${segment(sessionId)}/shell`, {
      body: { agent: agent ?? 'build', command },
      slow: true,
      failure: 'Command failed to run',
    });
  }

  async runCommand(sessionId: string, command: string, commandArguments?: string): Promise<void> {
    await this.request('POST', `/session/${segment(sessionId)}/command`, {
      body: { command, ...(commandArguments !== undefined ? { arguments: commandArguments } : {}) },
      slow: true,
      failure: `Failed to run /${command}`,
    });
  }

  // --- catalogue and configuration ---------------------------------------------------------------

  async listSkills(): Promise<unknown[]> {
    const answer = await this.request('GET', '/skill', {
      folder: true,
      failure: 'Failed to list skills',
    });
    const skills = asList(answer) ?? asList(asObject(answer)?.data) ?? [];
    const name = (skill: unknown) => asText(asObject(skill)?.name) ?? '';
    return [...skills].sort((a, b) => name(a).localeCompare(name(b)));
  }

  async listAgents(): Promise<unknown[]> {
    const agents = asList(
      await this.request('GET', '/agent', { failure: 'Failed to list agents' }),
    );
    const toolIds = await this.request('GET', '/experimental/tool/ids', {
      folder: true,
      failure: 'Failed to list agents',
    }).catch(() => undefined);
    const ids = asList(toolIds);
    if (!agents || !ids || !ids.every((id) => typeof id === 'string')) return agents ?? [];
    return agents.map((agent) => ({ ...objectOrEmpty(agent), toolIds: ids }));
  }

  async listCommands(): Promise<CommandRecord[]> {
    const answer = await this.request('GET', '/command', {
      folder: true,
      failure: 'Failed to list commands',
    });
    return (asList(answer) ?? []).map(commandRecord);
  }

  private globalConfig(failure: string): Promise<JsonObject> {
    return this.request('GET', '/global/config', { failure }).then(objectOrEmpty);
  }

  async getDefaultModel(): Promise<string | null> {
    return asText((await this.globalConfig('Failed to read config')).model) ?? null;
  }

  async setDefaultModel(model: string): Promise<void> {
    await this.request('PATCH', '/global/config', {
      body: { model },
      slow: true,
      failure: 'Failed to set model',
    });
  }

  async listProviders(): Promise<Provider[]> {
    const answer = await this.request('GET', '/config/providers', {
      failure: 'Failed to list providers',
    });
    return (asList(asObject(answer)?.providers) ?? []).flatMap((raw) => {
      const provider = providerRecord(raw);
      return provider ? [provider] : [];
    });
  }

  async customProviderConfig(): Promise<JsonObject> {
    return this.globalConfig('Failed to read config').then(
      (config) => objectOrEmpty(config.provider),
      () => ({}),
    );
  }

  // One of the client's documented routes that no screen calls yet; kept so the set stays whole.
  async listCustomProviderIds(): Promise<string[]> {
    return Object.keys(await this.customProviderConfig());
  }

  async clearDefaultCustomModelContextLimits(): Promise<void> {
    const failure = 'Failed to reset default model context limits';
    const providers = objectOrEmpty((await this.globalConfig(failure)).provider);
    const changed: JsonObject = {};
    for (const [id, raw] of Object.entries(providers)) {
      const provider = objectOrEmpty(raw);
      const models = objectOrEmpty(provider.models);
      let touched = false;
      const rewritten = Object.fromEntries(
        Object.entries(models).map(([name, model]) => {
          if (!hasDefaultContextLimit(model)) return [name, model];
          touched = true;
          return [name, { ...objectOrEmpty(model), limit: { context: 0, output: 0 } }];
        }),
      );
      if (touched) changed[id] = { ...provider, models: rewritten };
    }
    if (Object.keys(changed).length === 0) return;
    await this.request('PATCH', '/global/config', { body: { provider: changed }, failure });
  }

  // One of the client's documented routes that no screen calls yet; kept so the set stays whole.
  async getProviderRegion(providerId: string): Promise<string | null> {
    const config = await this.globalConfig('Failed to read provider region');
    const provider = objectOrEmpty(objectOrEmpty(config.provider)[providerId]);
    return nonEmptyText(objectOrEmpty(provider.options).region) ?? null;
  }

  // One of the client's documented routes that no screen calls yet; kept so the set stays whole.
  async listProviderCatalog(): Promise<ProviderCatalog> {
    const answer = objectOrEmpty(
      await this.request('GET', '/provider', { failure: 'Failed to list the provider catalog' }),
    );
    const all = (asList(answer.all) ?? []).flatMap((raw) => {
      const provider = asObject(raw);
      const id = asText(provider?.id);
      if (!provider || id === undefined) return [];
      return [{ id, name: asText(provider.name) || id, env: asList(provider.env) ?? [] }];
    });
    return { all, connected: asList(answer.connected) ?? [] };
  }

  // One of the client's documented routes that no screen calls yet; kept so the set stays whole.
  listAuthMethods(): Promise<unknown> {
    return this.request('GET', '/provider/auth', { failure: 'Failed to list auth methods' });
  }

  async listMcpServers(): Promise<McpServer[]> {
    const failure = 'Failed to list MCP servers';
    const [statuses, config] = await Promise.all([
      this.request('GET', '/mcp', { failure }),
      this.globalConfig(failure).catch((): JsonObject => ({})),
    ]);
    const status = objectOrEmpty(statuses);
    const configured = objectOrEmpty(config.mcp);
    const names = [...new Set([...Object.keys(status), ...Object.keys(configured)])].sort();
    return names.map((name) => ({
      name,
      status: objectOrEmpty(status[name]).status ?? 'pending',
      config: configured[name],
    }));
  }

  async addMcpServer(name: string, config: unknown): Promise<void> {
    await this.request('PATCH', '/global/config', {
      body: { mcp: { [name]: config } },
      slow: true,
      failure: 'Failed to add the MCP server',
    });
  }

  startMcpOAuth(name: string): Promise<unknown> {
    return this.request('POST', `/mcp/${segment(name)}/auth`, {
      slow: true,
      failure: 'Failed to start MCP sign-in',
    });
  }

  // --- questions and permissions -----------------------------------------------------------------

  async listQuestions(): Promise<PendingQuestion[]> {
    return this.request('GET', '/question', { folder: true, failure: '' }).then(
      (answer) => (asList(answer) ?? []).map(pendingQuestion),
      () => [],
    );
  }

  async answerQuestion(requestId: string, answers: string[][]): Promise<void> {
    await this.request('POST', `/question/${segment(requestId)}/reply`, {
      body: { answers },
      folder: true,
      failure: 'Failed to answer the question',
    });
  }

  async rejectQuestion(requestId: string): Promise<void> {
    await this.request('POST', `/question/${segment(requestId)}/reject`, {
      body: {},
      folder: true,
      failure: 'Failed to reject the question',
    });
  }

  async listPermissions(): Promise<PendingPermission[]> {
    return this.request('GET', '/permission', { folder: true, failure: '' }).then(
      (answer) => (asList(answer) ?? []).map(pendingPermission),
      () => [],
    );
  }

  async replyPermission(requestId: string, reply: 'once' | 'always' | 'reject'): Promise<void> {
    await this.request('POST', `/permission/${segment(requestId)}/reply`, {
      body: { reply },
      folder: true,
      failure: 'Failed to reply to the permission',
    });
  }

  // --- event stream ------------------------------------------------------------------------------

  /** Carries the credential in its query: never write it to a log. */
  private eventUrl(): string {
    const query = new URLSearchParams();
    if (this.directory !== undefined) query.set('directory', this.directory);
    if (this.credential !== undefined) query.set('auth_token', this.credential);
    const text = query.toString();
    return `${this.baseUrl}/event${text === '' ? '' : `?${text}`}`;
  }

  connect(): Promise<void> {
    this.closed = false;
    this.clearReconnect();
    this.dropStream();
    this.setStatus('connecting');
    return this.fetchedStream ? this.openFetchedStream() : this.openEventSource();
  }

  close(): void {
    this.closed = true;
    this.clearReconnect();
    this.dropStream();
    this.setStatus('offline');
  }

  private failOpen(): void {
    // Between reconnect attempts the connection still counts as coming back.
    if (!this.reconnecting) this.setStatus('error');
  }

  private openEventSource(): Promise<void> {
    return new Promise((resolve, reject) => {
      const source = new EventSource(this.eventUrl());
      this.source = source;
      let open = false;
      const settle = () => {
        clearTimeout(timer);
        if (this.abandonOpen === abandon) this.abandonOpen = undefined;
      };
      const abandon = () => {
        settle();
        reject(new Error(OPEN_FAILED));
      };
      this.abandonOpen = abandon;
      const timer = setTimeout(() => {
        settle();
        source.close();
        this.failOpen();
        reject(new Error(OPEN_TIMED_OUT));
      }, this.connectTimeoutMs);
      source.onopen = () => {
        if (open) return;
        open = true;
        settle();
        this.setStatus('ready');
        resolve();
      };
      source.onerror = () => {
        source.close();
        if (!open) {
          settle();
          this.failOpen();
          reject(new Error(OPEN_FAILED));
          return;
        }
        if (this.source === source) this.scheduleReconnect(0);
      };
      source.onmessage = (message: MessageEvent<string>) => {
        let value: unknown;
        try {
          value = JSON.parse(message.data);
        } catch {
          return;
        }
        this.deliver(value);
      };
    });
  }

  private async openFetchedStream(): Promise<void> {
    const controller = new AbortController();
    this.streamAbort = controller;
    let timedOut = false;
    const timer = setTimeout(() => {
      timedOut = true;
      controller.abort();
    }, this.connectTimeoutMs);
    let response: Response;
    try {
      response = await this.fetchImpl(this.eventUrl(), {
        headers: { Accept: 'text/event-stream', ...this.headers(false) },
        signal: controller.signal,
      });
    } catch (error) {
      this.failOpen();
      throw timedOut ? new Error(OPEN_TIMED_OUT) : error;
    } finally {
      clearTimeout(timer);
    }
    if (!response.ok || !response.body) {
      this.failOpen();
      throw new Error(`OpenCode /event returned ${response.status}`);
    }
    this.setStatus('ready');
    void this.readStream(response.body, controller);
  }

  private async readStream(body: ReadableStream<Uint8Array>, controller: AbortController) {
    const reader = body.getReader();
    const decoder = new EventStreamDecoder();
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        for (const event of decoder.push(value)) this.deliver(event);
      }
    } catch {
      // A failed stream ends like a finished one.
    }
    if (this.streamAbort === controller) {
      this.streamAbort = undefined;
      this.setStatus('offline');
    }
  }

  private deliver(serverEvent: unknown): void {
    for (const event of this.translator.translate(serverEvent)) this.emit(event);
  }

  private scheduleReconnect(attempt: number): void {
    if (this.closed || this.reconnectTimer !== undefined) return;
    this.setStatus('connecting');
    this.reconnectTimer = setTimeout(() => {
      this.reconnectTimer = undefined;
      this.reconnecting = true;
      this.connect().then(
        () => {
          this.reconnecting = false;
        },
        () => {
          this.reconnecting = false;
          if (this.closed) return;
          if (attempt + 1 < RECONNECT_WAITS_MS.length) this.scheduleReconnect(attempt + 1);
          else this.setStatus('error');
        },
      );
    }, RECONNECT_WAITS_MS[attempt]);
  }

  private clearReconnect(): void {
    if (this.reconnectTimer !== undefined) clearTimeout(this.reconnectTimer);
    this.reconnectTimer = undefined;
  }

  private dropStream(): void {
    this.abandonOpen?.();
    const source = this.source;
    this.source = undefined;
    source?.close();
    const stream = this.streamAbort;
    this.streamAbort = undefined;
    stream?.abort();
  }
}

function summaries(answer: unknown): SessionSummary[] {
  return (asList(answer) ?? []).flatMap((raw) => {
    const session = sessionSummary(raw);
    return session ? [session] : [];
  });
}

function splitAtFirstSlash(
  model: string | null,
): { providerID: string; modelID: string } | undefined {
  if (model === null) return undefined;
  const slash = model.indexOf('/');
  if (slash <= 0) return undefined;
  return { providerID: model.slice(0, slash), modelID: model.slice(slash + 1) };
}

function hasDefaultContextLimit(model: unknown): boolean {
  const limit = asObject(asObject(model)?.limit);
  if (!limit) return false;
  const keys = Object.keys(limit);
  return (
    keys.length === 2 &&
    limit.context === DEFAULT_CONTEXT_LIMIT.context &&
    limit.output === DEFAULT_CONTEXT_LIMIT.output
  );
}
