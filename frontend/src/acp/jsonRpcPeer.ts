// JSON-RPC 2.0 over one line per message, both ways: our requests to the agent and its requests
// to us.
import type { LineTransport } from './transport';
import { isObject } from '../core/jsonShape';

export class JsonRpcError extends Error {
  override name = 'JsonRpcError';
  constructor(
    readonly code: number,
    message: string,
    readonly data?: unknown,
  ) {
    super(message);
  }
}

export const DEFAULT_TIMEOUT_MS = 60_000;

export interface PeerHandlers {
  notification?(method: string, params: unknown): void;
  request?(method: string, params: unknown): Promise<unknown>;
  close?(reason: string): void;
}

interface Pending {
  resolve(value: unknown): void;
  reject(error: Error): void;
  timer: ReturnType<typeof setTimeout> | null;
}

type Message = Record<string, unknown>;

const failure = (text: string) => new Error(text);

export class JsonRpcPeer {
  private nextId = 1;
  private closed = false;
  private readonly pending = new Map<number, Pending>();
  private readonly detach: (() => void)[];

  constructor(
    private readonly transport: LineTransport,
    private readonly handlers: PeerHandlers = {},
  ) {
    this.detach = [
      transport.onLine((line) => this.receive(line)),
      transport.onClose((reason) => this.closedBy(reason || 'the agent connection closed')),
    ];
  }

  get isClosed(): boolean {
    return this.closed;
  }

  request(method: string, params: unknown, timeoutMs = DEFAULT_TIMEOUT_MS): Promise<unknown> {
    if (this.closed) return Promise.reject(failure('the agent connection is closed'));
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      const timer =
        timeoutMs > 0
          ? setTimeout(() => {
              this.pending.delete(id);
              reject(failure(`${method} timed out after ${timeoutMs}ms`));
            }, timeoutMs)
          : null;
      this.pending.set(id, { resolve, reject, timer });
      this.write({ jsonrpc: '2.0', id, method, params });
    });
  }

  notify(method: string, params: unknown): void {
    if (!this.closed) this.write({ jsonrpc: '2.0', method, params });
  }

  close(): void {
    if (this.closed) return;
    this.closed = true;
    for (const detach of this.detach) detach();
    this.failAll('the agent connection was closed locally');
    this.transport.close();
  }

  private write(message: Message): void {
    this.transport.send(JSON.stringify(message) + '\n');
  }

  private failAll(reason: string): void {
    for (const [id, call] of this.pending) {
      if (call.timer) clearTimeout(call.timer);
      this.pending.delete(id);
      call.reject(failure(reason));
    }
  }

  private closedBy(reason: string): void {
    if (this.closed) return;
    this.closed = true;
    for (const detach of this.detach) detach();
    this.failAll(reason);
    this.handlers.close?.(reason);
  }

  private receive(line: string): void {
    const text = line.trim();
    if (!text) return;
    let message: unknown;
    try {
      message = JSON.parse(text);
    } catch {
      return;
    }
    if (!isObject(message)) return;
    const { id, method } = message;
    const hasId = id !== undefined && id !== null;
    if (hasId && ('result' in message || 'error' in message)) this.answer(message);
    else if (typeof method === 'string' && hasId) void this.serve(id, method, message.params);
    else if (typeof method === 'string') this.handlers.notification?.(method, message.params);
  }

  private answer(message: Message): void {
    const id = Number(message.id);
    const call = this.pending.get(id);
    if (!call) return;
    this.pending.delete(id);
    if (call.timer) clearTimeout(call.timer);
    const error = message.error as
      { code?: unknown; message?: unknown; data?: unknown } | undefined;
    if (error && typeof error === 'object') {
      call.reject(
        new JsonRpcError(
          typeof error.code === 'number' ? error.code : -32603,
          typeof error.message === 'string' ? error.message : 'error',
          error.data,
        ),
      );
    } else call.resolve(message.result);
  }

  private async serve(id: unknown, method: string, params: unknown): Promise<void> {
    if (!this.handlers.request) {
      this.write({ jsonrpc: '2.0', id, error: { code: -32601, message: `unhandled: ${method}` } });
      return;
    }
    try {
      const result = await this.handlers.request(method, params);
      if (!this.closed) this.write({ jsonrpc: '2.0', id, result: result ?? null });
    } catch (error) {
      const code = (error as { code?: unknown } | null)?.code;
      const text = error instanceof Error ? error.message : String(error);
      if (!this.closed)
        this.write({
          jsonrpc: '2.0',
          id,
          error: { code: typeof code === 'number' ? code : -32603, message: text },
        });
    }
  }
}
