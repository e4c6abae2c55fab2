// The client of the agent server: its REST calls, composed from one factory per area, and its
// event stream translated into agent events.
import type { FolderLoads } from '../core/folderLoads';
import { AgentConnection } from './agentConnection';
import { AgentServerHttp, basicCredential } from './agentServerHttp';
import { catalogueCalls, type CatalogueCalls } from './catalogueCalls';
import { configCalls, type ConfigCalls } from './configCalls';
import { EventStreamDecoder } from './eventStreamDecoder';
import { EventTranslator } from './eventTranslator';
import { mcpCalls, type McpCalls } from './mcpCalls';
import { pendingCalls, type PendingCalls } from './pendingCalls';
import { sessionCalls, type SessionCalls } from './sessionCalls';
import { turnCalls, type TurnCalls } from './turnCalls';

export const DEFAULT_BASE_URL = 'http://127.0.0.1:4096';
export const OPEN_TIMED_OUT = 'Timed out opening OpenCode event stream';
export const OPEN_FAILED = 'Could not open OpenCode event stream';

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
  /** Whether requests may name `directory` (see `AgentServerHttp`); without it they always may. */
  admit?: () => Promise<boolean>;
  /** Asked before requests that load a session's folder or reload every folder. */
  loads?: FolderLoads;
}

/** The agent server release this client is written and tested against. */
export const AGENT_SERVER_VERSION = '1.18.33';

type AgentServerCalls = SessionCalls &
  TurnCalls &
  CatalogueCalls &
  ConfigCalls &
  McpCalls &
  PendingCalls;

// The calls are assigned from their factories in the constructor, so every member exists.
// eslint-disable-next-line @typescript-eslint/no-unsafe-declaration-merging
export interface AgentServerClient
  extends SessionCalls, TurnCalls, CatalogueCalls, ConfigCalls, McpCalls, PendingCalls {}

// eslint-disable-next-line @typescript-eslint/no-unsafe-declaration-merging
export class AgentServerClient extends AgentConnection {
  readonly baseUrl: string;
  readonly directory: string | undefined;
  private readonly http: AgentServerHttp;
  private readonly connectTimeoutMs: number;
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
    this.http = new AgentServerHttp({
      baseUrl: this.baseUrl,
      directory: this.directory,
      credential:
        options.password === undefined
          ? undefined
          : basicCredential(options.username ?? 'opencode', options.password),
      requestTimeoutMs: options.requestTimeoutMs ?? 15000,
      slowRequestTimeoutMs: options.slowRequestTimeoutMs ?? SLOW_REQUEST_TIMEOUT_MS,
      fetchImpl: options.fetchImpl ?? ((input, init) => fetch(input, init)),
      admit: options.admit,
      loads: options.loads,
    });
    this.connectTimeoutMs = options.connectTimeoutMs ?? 5000;
    this.fetchedStream = options.fetchImpl !== undefined;
    const config = configCalls(this.http);
    const calls: AgentServerCalls = {
      ...sessionCalls(this.http),
      ...turnCalls(this.http, () => config.getDefaultModel()),
      ...catalogueCalls(this.http),
      ...config,
      ...mcpCalls(this.http),
      ...pendingCalls(this.http),
    };
    Object.assign(this, calls);
  }

  // --- event stream ------------------------------------------------------------------------------

  connect(): Promise<void> {
    this.closed = false;
    this.clearReconnect();
    this.dropStream();
    this.setStatus('connecting');
    if (!this.http.asksAdmission) return this.open();
    return this.http.admitted().then(
      () => {
        // Closed or opened anew while the user was asked.
        if (this.closed || this.source || this.streamAbort) return;
        return this.open();
      },
      (error: unknown) => {
        this.failOpen();
        throw error;
      },
    );
  }

  private open(): Promise<void> {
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
      const source = new EventSource(this.http.eventUrl());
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
      response = await this.http.fetchImpl(this.http.eventUrl(), {
        headers: { Accept: 'text/event-stream', ...this.http.headers(false) },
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
