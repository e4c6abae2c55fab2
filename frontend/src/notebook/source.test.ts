// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { conversationFolder } from './source';

const realFetch = window.fetch.bind(window);
const NOTEBOOK = '{"nbformat": 4, "nbformat_minor": 5, "metadata": {}, "cells": []}';

function text(status: number, body: string, type = 'text/plain') {
  return new Response(body, { status, headers: { 'content-type': type } });
}

/** The gateway's two file routes; answers what each test hands it and records every request. */
function serveGateway(ticket: () => Response, read: () => Response) {
  const seen: URL[] = [];
  const headers: (HeadersInit | undefined)[] = [];
  window.fetch = vi.fn((input: string | URL | Request, init?: RequestInit) => {
    const url = new URL(
      typeof input === 'string' ? input : input instanceof URL ? input : input.url,
    );
    seen.push(url);
    headers.push(init?.headers);
    if (url.pathname === '/v1/fs/ticket') return Promise.resolve(ticket());
    if (url.pathname === '/v1/fs/read') return Promise.resolve(read());
    return Promise.resolve(text(404, 'not found'));
  });
  return Object.assign(seen, { headers });
}

async function browserModeSource() {
  vi.resetModules();
  window.__VY_WEB__ = true;
  return import('./source');
}

afterEach(() => {
  delete window.__VY_WEB__;
  window.fetch = realFetch;
  localStorage.clear();
});

describe('reading a notebook in a browser', () => {
  it('asks a ticket for the path in the conversation folder and reads the notebook through it', async () => {
    const seen = serveGateway(
      () => text(200, JSON.stringify({ ticket: 'tk/1' }), 'application/json'),
      () => text(200, NOTEBOOK, 'application/x-ipynb+json'),
    );
    const source = await browserModeSource();
    localStorage.setItem('vy_gateway_token', 'secret');
    await expect(source.readNotebookText('analysis/a b.ipynb', 'workspace', '/w/p')).resolves.toBe(
      NOTEBOOK,
    );
    expect(seen.map((url) => url.pathname)).toEqual(['/v1/fs/ticket', '/v1/fs/read']);
    expect(Object.fromEntries(seen[0]!.searchParams)).toEqual({
      path: 'analysis/a b.ipynb',
      root: 'workspace',
      dir: '/w/p',
    });
    expect(seen[1]!.searchParams.get('ticket')).toBe('tk/1');
    expect(seen.headers[0]).toEqual({ Authorization: 'Bearer secret' });
  });

  it('names no folder for the base root', async () => {
    const seen = serveGateway(
      () => text(200, JSON.stringify({ ticket: 't' }), 'application/json'),
      () => text(200, NOTEBOOK),
    );
    const source = await browserModeSource();
    await source.readNotebookText('n.ipynb', 'base', '/w/p');
    expect(seen[0]!.searchParams.has('dir')).toBe(false);
    expect(seen[0]!.searchParams.get('root')).toBe('base');
  });

  it.each<[string, () => Response, () => Response]>([
    ['refused ticket', () => text(403, 'forbidden'), () => text(200, NOTEBOOK)],
    [
      'empty ticket',
      () => text(200, '{"ticket": ""}', 'application/json'),
      () => text(200, NOTEBOOK),
    ],
    [
      'expired ticket',
      () => text(200, '{"ticket": "t"}', 'application/json'),
      () => text(404, 'unknown ticket'),
    ],
  ])('reads nothing after a %s', async (_name, ticket, read) => {
    serveGateway(ticket, read);
    const source = await browserModeSource();
    await expect(source.readNotebookText('n.ipynb', 'workspace', '/w')).resolves.toBeNull();
  });
});

describe('the conversation folder', () => {
  const sessions = [{ id: 's1', directory: '/w/one' }, { id: 's2' }];
  it.each<[string, string | null, string | null, string | null]>([
    ['the current session folder', 's1', '/w/open', '/w/one'],
    ['the open workspace for a session without one', 's2', '/w/open', '/w/open'],
    ['the open workspace without a current session', null, '/w/open', '/w/open'],
    ['nothing without either', null, null, null],
  ])('%s', (_name, currentId, workspace, expected) => {
    expect(conversationFolder({ currentId, sessions, workspace })).toBe(expected);
  });
});
