#!/usr/bin/env node
// An OpenAI-compatible model endpoint with scripted answers, for whole agent turns offline.
// Prints "listening <port>" once it listens on 127.0.0.1 (a free port unless one is given), and
// exits when its standard input closes. With TAMSU_SCRIPTED_MODEL_LOG naming a file, each chat
// request body is appended to it as one JSON line (what the agent offered and sent the model).
// A user message with a line "CALLS: [{"name": ..., "args": {...}}]" is answered with those tool
// calls; one with a line "REFUSE: <status>" is refused with that HTTP status, as a provider that no
// longer accepts the caller's credential does; one with a line "HANG: <seconds>" streams its first
// piece and then goes silent for that long (or until the caller hangs up), as a stuck provider
// does. A system message with a line "ANSWER: <JSON text>" (an agent's own prompt) has its user
// messages answered with that text instead of REPLY. Anything else (tool results, titles) gets
// the text of REPLY, streamed in three pieces. With TAMSU_SCRIPTED_MODELS naming model ids
// (comma-separated), its model list is the maker's hosted list of those models, the first the default.
import { appendFileSync } from 'node:fs';
import { createServer } from 'node:http';

const REPLY = 'The file is written.';

function messageText(message) {
  if (typeof message?.content === 'string') return message.content;
  if (Array.isArray(message?.content)) return message.content.map((part) => part.text ?? '').join('');
  return '';
}

function reply(body) {
  const last = body.messages?.at(-1);
  const calls = /^CALLS: (.*)$/m.exec(messageText(last));
  if (last?.role === 'user' && calls && body.tools?.length) {
    const toolCalls = JSON.parse(calls[1]).map((call, index) => ({
      index,
      id: `call_${index}`,
      type: 'function',
      function: { name: call.name, arguments: JSON.stringify(call.args) },
    }));
    return { pieces: [{ tool_calls: toolCalls }], finish: 'tool_calls' };
  }
  const system = (body.messages ?? []).filter((message) => message.role === 'system').map(messageText).join('\n');
  const answer = /^ANSWER: (.*)$/m.exec(system);
  const text = answer && last?.role === 'user' ? JSON.parse(answer[1]) : REPLY;
  const third = Math.ceil(text.length / 3);
  const cut = [0, third, 2 * third, text.length];
  const pieces = cut.slice(1).map((end, i) => ({ content: text.slice(cut[i], end) }));
  return { pieces, finish: 'stop' };
}

function listedModels() {
  const hosted = (process.env.TAMSU_SCRIPTED_MODELS ?? '').split(',').filter(Boolean);
  if (hosted.length === 0) return [{ id: 'scripted', object: 'model' }];
  return hosted.map((id, index) => ({
    id,
    object: 'model',
    tamsu: { upstream: id, name: id, default: index === 0 },
  }));
}

function answer(request, response) {
  let text = '';
  request.on('data', (chunk) => (text += chunk));
  request.on('end', () => {
    if (request.url.endsWith('/models')) {
      response.writeHead(200, { 'content-type': 'application/json' });
      response.end(JSON.stringify({ object: 'list', data: listedModels() }));
      return;
    }
    const body = JSON.parse(text || '{}');
    if (process.env.TAMSU_SCRIPTED_MODEL_LOG) appendFileSync(process.env.TAMSU_SCRIPTED_MODEL_LOG, JSON.stringify(body) + '\n');
    const last = body.messages?.at(-1);
    const refused = last?.role === 'user' && /^REFUSE: (\d{3})$/m.exec(messageText(last));
    if (refused) {
      response.writeHead(Number(refused[1]), { 'content-type': 'application/json' });
      response.end(JSON.stringify({ error: { message: 'Invalid credential', type: 'invalid_request_error' } }));
      return;
    }
    const { pieces, finish } = reply(body);
    const hang = last?.role === 'user' && /^HANG: (\d+)$/m.exec(messageText(last));
    const usage = { prompt_tokens: 10, completion_tokens: 5, total_tokens: 15 };
    const base = { id: 'scripted-1', created: 0, model: 'scripted' };
    if (!body.stream) {
      const content = pieces.map((piece) => piece.content ?? '').join('') || null;
      const message = { role: 'assistant', content, tool_calls: pieces[0].tool_calls };
      response.writeHead(200, { 'content-type': 'application/json' });
      response.end(JSON.stringify({ ...base, object: 'chat.completion', usage, choices: [{ index: 0, message, finish_reason: finish }] }));
      return;
    }
    response.writeHead(200, { 'content-type': 'text/event-stream' });
    const chunk = (choices, extra = {}) =>
      response.write(`data: ${JSON.stringify({ ...base, object: 'chat.completion.chunk', choices, ...extra })}\n\n`);
    const delta = (piece, i) => chunk([{ index: 0, delta: i === 0 ? { role: 'assistant', ...piece } : piece, finish_reason: null }]);
    const finishStream = () => {
      if (response.writableEnded || response.destroyed) return;
      pieces.slice(hang ? 1 : 0).forEach((piece, i) => delta(piece, hang ? i + 1 : i));
      chunk([{ index: 0, delta: {}, finish_reason: finish }]);
      chunk([], { usage });
      response.end('data: [DONE]\n\n');
    };
    if (!hang) {
      finishStream();
      return;
    }
    delta(pieces[0], 0);
    const timer = setTimeout(finishStream, Number(hang[1]) * 1000);
    response.on('close', () => clearTimeout(timer));
  });
}

const server = createServer(answer);
server.listen(Number(process.argv[2] ?? 0), '127.0.0.1', () => {
  process.stdout.write(`listening ${server.address().port}\n`);
});
// Ends with whoever started it: its standard input closes when the parent goes away.
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
