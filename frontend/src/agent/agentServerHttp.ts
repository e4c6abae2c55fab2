// The agent server's REST requests: credential, folder scoping, time limits and error answers.
import { isReload, sessionsInPath, type FolderLoads } from '../core/folderLoads';
import { FOLDER_NOT_TRUSTED } from '../core/folderTrust';
import { apiErrorFor, TIMED_OUT } from './apiError';

export interface AgentServerHttpSettings {
  baseUrl: string;
  directory: string | undefined;
  credential: string | undefined;
  requestTimeoutMs: number;
  slowRequestTimeoutMs: number;
  fetchImpl: typeof fetch;
  /** Asked before every request and event stream of a client of the folder; a "no" sends nothing. */
  admit: (() => Promise<boolean>) | undefined;
  /** Asked before a request that makes the server load folders besides `directory`. */
  loads: FolderLoads | undefined;
}

export interface RequestOptions {
  body?: unknown;
  folder?: boolean;
  /** Requests the server answers only after a model turn, a command or a reload wait longer. */
  slow?: boolean;
  failure: string;
}

export function basicCredential(username: string, password: string): string {
  const bytes = new TextEncoder().encode(`${username}:${password}`);
  return btoa(Array.from(bytes, (byte) => String.fromCharCode(byte)).join(''));
}

export const segment = encodeURIComponent;

export class AgentServerHttp {
  constructor(private readonly settings: AgentServerHttpSettings) {}

  get fetchImpl(): typeof fetch {
    return this.settings.fetchImpl;
  }

  headers(hasBody: boolean): Record<string, string> {
    return {
      ...(this.settings.credential !== undefined
        ? { Authorization: `Basic ${this.settings.credential}` }
        : {}),
      ...(hasBody ? { 'Content-Type': 'application/json' } : {}),
    };
  }

  get asksAdmission(): boolean {
    return this.settings.directory !== undefined && this.settings.admit !== undefined;
  }

  /** Settles once requests may name the folder; fails when they may not. */
  async admitted(): Promise<void> {
    const { admit, directory } = this.settings;
    if (directory === undefined || admit === undefined) return;
    if (!(await admit())) throw new Error(FOLDER_NOT_TRUSTED);
  }

  /** Carries the credential in its query: never write it to a log. */
  eventUrl(): string {
    const query = new URLSearchParams();
    if (this.settings.directory !== undefined) query.set('directory', this.settings.directory);
    if (this.settings.credential !== undefined) query.set('auth_token', this.settings.credential);
    const text = query.toString();
    return `${this.settings.baseUrl}/event${text === '' ? '' : `?${text}`}`;
  }

  private url(path: string, folder = false): string {
    const { baseUrl, directory } = this.settings;
    if (!folder || directory === undefined) return baseUrl + path;
    const separator = path.includes('?') ? '&' : '?';
    return `${baseUrl}${path}${separator}directory=${encodeURIComponent(directory)}`;
  }

  /** Fails when the request would make the server load a folder that is not admitted. */
  private async loadsAdmitted(method: string, path: string): Promise<void> {
    const { loads, directory } = this.settings;
    if (loads === undefined) return;
    for (const session of sessionsInPath(path))
      if (!(await loads.session(session, directory))) throw new Error(FOLDER_NOT_TRUSTED);
    if (isReload(method, path) && !(await loads.reload())) throw new Error(FOLDER_NOT_TRUSTED);
  }

  async request(method: string, path: string, options: RequestOptions): Promise<unknown> {
    // Even a request that leaves the folder out names it when it names one of its sessions.
    await this.admitted();
    await this.loadsAdmitted(method, path);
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
      options.slow ? this.settings.slowRequestTimeoutMs : this.settings.requestTimeoutMs,
    );
    try {
      const response = await this.settings.fetchImpl(url, { ...init, signal: controller.signal });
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
}
