#!/usr/bin/env node
// Stands for a third-party MCP server (a literature search connector): the real ones come from
// PyPI, which a test machine cannot reach. Built on the MCP SDK's own server and stdio transport,
// as such servers are. Its only argument names a JSON scenario file:
//   tools               the tool catalog (a list of tool objects)
//   pages               instead of tools: a list of {"tools": [...], "nextCursor": ...}; a tools/list
//                       without a cursor gets page 0, each following one the next page (cycling)
//   endless_pages       every tools/list page carries a nextCursor
//   list_error          tools/list is answered with a JSON-RPC error
//   tools_after_change  the catalog after the tool "change_tools" ran
//   capabilities        the capabilities of the initialize answer
//   arxiv_first, arxiv_quoted
//                       results of search_arxiv for a plain and for a quoted query
//   log                 a file to which every line received is appended
//   pid_file            a file to which the connector writes its process id at start
// Tools: "reply" answers arguments.result as its result; "hold" answers once the notification
// "test/release" arrives; "never" never answers; with arguments.drip both send a notification
// every 0.2 s meanwhile; "change_tools" swaps the catalog, announces it, sends the client a
// roots/list request and answers; "exit" exits without answering; any other tool answers its
// arguments as JSON text. The method "test/silent" is never answered and "test/exit" (request or
// notification) exits at once; other unknown methods get the SDK's own "Method not found".
import { appendFileSync, readFileSync, writeFileSync } from 'node:fs';
import { Server } from '@modelcontextprotocol/sdk/server/index.js';
import { StdioServerTransport } from '@modelcontextprotocol/sdk/server/stdio.js';
import { CallToolRequestSchema, ErrorCode, ListToolsRequestSchema } from '@modelcontextprotocol/sdk/types.js';

const scenario = process.argv[2] ? JSON.parse(readFileSync(process.argv[2], 'utf8')) : {};
if (scenario.pid_file) writeFileSync(scenario.pid_file, String(process.pid));

// The lines as they arrived, before the SDK parses them.
if (scenario.log) {
  let pending = '';
  process.stdin.on('data', (chunk) => {
    pending += chunk.toString('utf8');
    let end;
    while ((end = pending.indexOf('\n')) >= 0) {
      appendFileSync(scenario.log, pending.slice(0, end + 1));
      pending = pending.slice(end + 1);
    }
  });
}

const server = new Server(
  { name: 'fake-connector', version: '1.0' },
  {
    capabilities: scenario.capabilities ?? { tools: { listChanged: true }, resources: {}, prompts: {}, logging: {} },
    instructions: 'Finds papers.',
  },
);
const transport = new StdioServerTransport();
let tools = scenario.tools ?? [];
let pageIndex = 0;
let release = null;

const textResult = (text) => ({ content: [{ type: 'text', text }] });
// The SDK answers a thrown error's code and message as they are.
const rpcError = (code, message) => Object.assign(new Error(message), { code });

server.setRequestHandler(ListToolsRequestSchema, (request) => {
  if (scenario.list_error) throw rpcError(ErrorCode.InternalError, 'no tools today');
  if (request.params?.cursor === undefined) pageIndex = 0;
  if (scenario.pages) return scenario.pages[pageIndex++ % scenario.pages.length];
  return scenario.endless_pages ? { tools, nextCursor: 'more' } : { tools };
});

// A call that waits: for "test/release" when it is releasable, otherwise for ever.
function waitingCall(drip, releasable) {
  return new Promise((resolve) => {
    const timer = drip
      ? setInterval(() => server.notification({ method: 'notifications/message', params: { level: 'info', data: 'busy' } }), 200)
      : null;
    if (releasable)
      release = (result) => {
        clearInterval(timer);
        resolve(result);
      };
  });
}

server.setRequestHandler(CallToolRequestSchema, async (request) => {
  const { name, arguments: args = {} } = request.params;
  switch (name) {
    case 'reply':
      return args.result;
    case 'search_arxiv': {
      const quoted = String(args.query ?? '').startsWith('"');
      return scenario[quoted ? 'arxiv_quoted' : 'arxiv_first'] ?? textResult('[]');
    }
    case 'hold':
    case 'never':
      return waitingCall(Boolean(args.drip), name === 'hold');
    case 'change_tools':
      tools = scenario.tools_after_change ?? [];
      await server.sendToolListChanged();
      // The client declared no roots, so the SDK would refuse to ask: the request goes out as is.
      await transport.send({ jsonrpc: '2.0', id: 'connector-1', method: 'roots/list' });
      return textResult('changed');
    case 'exit':
      process.exit(3);
    default:
      return textResult(JSON.stringify(args));
  }
});

server.fallbackNotificationHandler = async (notification) => {
  if (notification.method === 'test/exit') process.exit(3);
  if (notification.method === 'test/release' && release) {
    const done = release;
    release = null;
    done(textResult('released'));
  }
};
server.fallbackRequestHandler = async (request) => {
  if (request.method === 'test/exit') process.exit(3);
  if (request.method === 'test/silent') return new Promise(() => {});
  throw rpcError(ErrorCode.MethodNotFound, 'Method not found');
};

// Ends with its client: the standard input closing is the end of the conversation.
process.stdin.on('end', () => process.exit(0));
await server.connect(transport);
