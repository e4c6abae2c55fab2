// A conversation's stored history as a thread of blocks, built so that it shows what the live
// events showed while the turn ran.
import type { RetryAction } from './agentConnection';
import { toolUpdated } from './eventTranslator';
import { asObject, asText, objectOrEmpty, type JsonObject } from '../core/jsonShape';
import type { CommandRecord, MessageRecord } from '../core/agentRecords';
import { splitReview } from './reviewParser';
import {
  emptyThread,
  fileBlocksOfToolCall,
  lastPrompt,
  makesNoBlock,
  type Block,
  type Thread,
} from './threadBlocks';
import { toolBlock } from './toolBlock';

export type AgentMode = 'build' | 'plan';

export interface HistoryTexts {
  interrupted: string;
  unfinished: string;
}

const GOAL_TEXTS = [
  'Continue working toward the active goal.',
  'Continue: do now what you just said you would do.',
];
const GOAL_PREFIXES = [
  'Continue working toward the active session goal.',
  'The active session goal has reached a safety limit.',
];

/** Texts the goal keeper sends on the user's behalf; they are sent but never shown. */
export function isGoalContinuation(text: string): boolean {
  const trimmed = text.trim();
  return GOAL_TEXTS.includes(trimmed) || GOAL_PREFIXES.some((prefix) => trimmed.startsWith(prefix));
}

interface Template {
  name: string;
  template: string;
}

function templatesOf(commands: CommandRecord[]): Template[] {
  return commands
    .flatMap((command) => {
      const name = asText(command.name);
      const template = command.template?.trim();
      return name && template ? [{ name, template }] : [];
    })
    .sort((a, b) => b.template.length - a.template.length);
}

/** A prompt that a slash command expanded is shown again as the command the user typed. */
function slashForm(text: string, templates: Template[]): string | undefined {
  for (const { name, template } of templates) {
    let rest: string | undefined;
    const at = template.indexOf('$ARGUMENTS');
    if (at < 0) {
      if (text.startsWith(template)) rest = text.slice(template.length);
    } else {
      const before = template.slice(0, at);
      const after = template.slice(at + '$ARGUMENTS'.length).trimEnd();
      const body = text.trimEnd();
      if (text.startsWith(before) && (after === '' || body.endsWith(after)))
        rest = body.slice(before.length, after === '' ? undefined : body.length - after.length);
    }
    if (rest === undefined) continue;
    const args = rest.trim();
    return args === '' ? `/${name}` : `/${name} ${args}`;
  }
  return undefined;
}

/** How a prompt's stored text is shown: as the slash command it came from, or not at all. */
export function shownPrompt(text: string, commands: CommandRecord[]): string {
  if (isGoalContinuation(text)) return '';
  return slashForm(text, templatesOf(commands)) ?? text;
}

const partsOf = (message: MessageRecord): JsonObject[] =>
  message.parts.flatMap((part) => {
    const object = asObject(part);
    return object ? [object] : [];
  });

function userText(parts: JsonObject[]): string {
  return parts
    .filter((part) => part.type === 'text' && part.synthetic !== true)
    .map((part) => asText(part.text) ?? '')
    .join('')
    .trim();
}

function hasAbort(error: string): boolean {
  return /abort/i.test(error);
}

export function agentModeFromHistory(messages: MessageRecord[]): AgentMode {
  for (let at = messages.length - 1; at >= 0; at--) {
    const message = messages[at]!;
    if (message.role === 'user' && (message.agent === 'plan' || message.agent === 'build'))
      return message.agent;
  }
  return 'build';
}

/**
 * Whether the history ends in a turn that is still running: an assistant message that neither
 * completed nor failed, started by the runtime that runs now (when its start is known).
 */
export function historyIsRunning(messages: MessageRecord[], runtimeStartedAt: number): boolean {
  const last = messages.at(-1);
  if (!last || last.role !== 'assistant') return false;
  if (last.completed !== undefined || last.error !== undefined) return false;
  return runtimeStartedAt <= 0 || (last.created ?? 0) >= runtimeStartedAt;
}

const SCHEMA_ERROR = /do(?:es)? not match the ModelMessage\[\] schema/i;

/** The model refused a stored message: every retry resends it. */
export const isSchemaError = (text: string) => SCHEMA_ERROR.test(text);

const PROVIDER_NAMES: Record<string, string> = {
  opencode: "OpenCode Zen, the runtime's built-in provider",
};

function freeTierText(text: string, provider: string | undefined): string {
  const name = (provider && PROVIDER_NAMES[provider]) ?? provider ?? 'the provider';
  return `${text} — the free allowance of ${name} is spent for this account; this is not a quota in this app. Pick a model from a provider you have your own key for in Settings → Models, or add credits.`;
}

/** How a provider that could not be reached failed, in words. */
const UNREACHABLE: [RegExp, string][] = [
  [/ECONNREFUSED/, 'the connection was refused'],
  [/ENOTFOUND|EAI_AGAIN/, 'its address could not be found'],
  [/ETIMEDOUT/, 'it did not answer in time'],
  [/ECONNRESET|socket hang up/i, 'the connection broke off'],
  [/^\s*(bad gateway|service unavailable|gateway time-?out)\b/i, 'a gateway on the way failed'],
];

const RATE_LIMIT = ' — until it resets, pick a model from another provider in Settings → Models.';

/** The provider's error with what the researcher can do about it, where that is known. */
export function explainError(text: string, action?: RetryAction): string {
  const lower = text.toLowerCase();
  if (action?.reason === 'free_tier_limit') return freeTierText(text, action.provider);
  if (action?.reason === 'account_rate_limit') return text + RATE_LIMIT;
  if (lower.includes('model not found'))
    return `${text} Pick an available model in Settings → Models.`;
  if (/^request blocked\.?$/.test(lower.trim()))
    return `${text} The provider's content filter rejected this conversation, not just your last message — every retry resends the same history, so it will keep failing. Edit or delete the recent messages, start a new session, or switch to another model or provider.`;
  if (SCHEMA_ERROR.test(text))
    return `${text} One stored message in this session no longer has the shape the model requires, and every retry resends it — so retrying cannot work.`;
  if (lower.includes('free usage exceeded, subscribe to go')) return freeTierText(text, 'opencode');
  if (lower.includes('usage limit reached')) return text + RATE_LIMIT;
  if (/^cannot connect to api\b/.test(lower.trim()))
    return `${text} The request did not reach the provider — check your network, VPN or proxy. The runtime already retried a few times before reporting this.`;
  const unreachable = UNREACHABLE.find(([pattern]) => pattern.test(text));
  if (unreachable)
    return `Could not reach the model provider: ${unreachable[1]}. Check that it is running and that this computer can reach it, or pick another model in Settings → Models; then retry.`;
  return text;
}

function partProblem(part: JsonObject): string | undefined {
  const type = asText(part.type);
  if ((type === 'text' || type === 'reasoning') && part.ignored !== true) {
    return typeof part.text === 'string' ? undefined : 'text-missing';
  }
  if (type !== 'tool') return undefined;
  if (!asText(part.callID)) return 'tool-call-id-missing';
  const state = objectOrEmpty(part.state);
  const time = objectOrEmpty(state.time);
  if (state.status === 'completed' && time.compacted === undefined && !asText(state.output))
    return 'tool-result-missing';
  if (state.status === 'error' && !asText(state.error)) {
    const metadata = objectOrEmpty(state.metadata);
    if (!(metadata.interrupted === true && typeof metadata.output === 'string'))
      return 'tool-error-missing';
  }
  return undefined;
}

/** Finds the first stored part the model would refuse, and the user message to go back to. */
export function historyRepairBlock(
  messages: MessageRecord[],
): Extract<Block, { kind: 'history-repair' }> {
  for (let at = 0; at < messages.length; at++) {
    const message = messages[at]!;
    const parts = partsOf(message);
    if (parts.length === 0) continue;
    if (
      message.error !== undefined &&
      parts.every((part) => part.type === 'step-start' || part.type === 'reasoning')
    )
      continue;
    for (const part of parts) {
      const reason = partProblem(part);
      if (reason === undefined) continue;
      const tool = asText(part.tool);
      const block: Extract<Block, { kind: 'history-repair' }> = {
        kind: 'history-repair',
        reason,
        ...(tool !== undefined ? { tool } : {}),
      };
      for (let back = at; back >= 0; back--) {
        const candidate = messages[back]!;
        if (candidate.role !== 'user' || candidate.id === '') continue;
        block.target = { messageID: candidate.id, text: userText(partsOf(candidate)) };
        block.drops = messages.length - back;
        break;
      }
      return block;
    }
  }
  return { kind: 'history-repair' };
}

function compactionBlock(message: MessageRecord, part: JsonObject): Block {
  return {
    kind: 'compaction',
    auto: part.auto !== false,
    ...(part.overflow === true ? { overflow: true as const } : {}),
    ...(message.created !== undefined ? { at: message.created } : {}),
  };
}

interface Building {
  blocks: Block[];
  unfinished: boolean;
}

function addAssistant(
  message: MessageRecord,
  shellTurn: boolean,
  building: Building,
  isLastSchemaError: boolean,
  messages: MessageRecord[],
  texts: HistoryTexts,
): void {
  const { blocks } = building;
  for (const part of partsOf(message)) {
    const text = asText(part.text) ?? '';
    if (part.type === 'text' && text.trim() !== '') {
      const split = splitReview(text);
      if (split.text !== '')
        blocks.push({
          kind: 'agent',
          markdown: split.text,
          ...(message.id !== '' ? { messageID: message.id } : {}),
          ...(message.created !== undefined ? { created: message.created } : {}),
          ...(message.completed !== undefined ? { completed: message.completed } : {}),
          ...(message.usage !== undefined ? { usage: message.usage } : {}),
        });
      if (split.review) blocks.push(split.review);
    } else if (part.type === 'reasoning' && text.trim() !== '') {
      blocks.push({ kind: 'reasoning', text });
    } else if (part.type === 'tool') {
      const event = toolUpdated('', part);
      if (makesNoBlock(event.tool)) continue;
      const unfinished = event.status === 'running' || event.status === 'pending';
      if (unfinished) building.unfinished = true;
      const block = toolBlock(
        { ...event, status: unfinished ? 'pending' : event.status },
        undefined,
        { shellTurn, fromHistory: true },
      );
      if (shellTurn && event.tool === 'bash' && block.command)
        blocks.push({ kind: 'user', text: `! ${block.command}` });
      blocks.push(block, ...fileBlocksOfToolCall(event));
    }
  }
  if (message.error === undefined) return;
  if (hasAbort(message.error)) {
    blocks.push({ kind: 'status-line', text: texts.interrupted, tone: 'error' });
    return;
  }
  const resend = SCHEMA_ERROR.test(message.error) ? undefined : lastPrompt(blocks);
  blocks.push({
    kind: 'status-line',
    text: explainError(message.error),
    tone: 'error',
    ...(resend ? { resend } : {}),
  });
  if (isLastSchemaError) blocks.push(historyRepairBlock(messages));
}

/** The blocks a conversation's stored messages show; `commands` turn prompts back into slash commands. */
export function threadFromHistory(
  messages: MessageRecord[],
  commands: CommandRecord[],
  texts: HistoryTexts,
): Thread {
  const templates = templatesOf(commands);
  const building: Building = { blocks: [], unfinished: false };
  let lastSchemaError = -1;
  messages.forEach((message, at) => {
    if (message.error !== undefined && SCHEMA_ERROR.test(message.error)) lastSchemaError = at;
  });
  let shellTurn = false;
  messages.forEach((message, at) => {
    const parts = partsOf(message);
    const compaction = parts.find((part) => part.type === 'compaction');
    if (compaction) {
      building.blocks.push(compactionBlock(message, compaction));
      return;
    }
    if (message.role === 'user') {
      shellTurn = parts.some((part) => part.type === 'text' && part.synthetic === true);
      if (shellTurn) return;
      const text = parts
        .filter((part) => part.type === 'text')
        .map((part) => asText(part.text) ?? '')
        .join('');
      if (isGoalContinuation(text)) return;
      building.blocks.push({
        kind: 'user',
        text: slashForm(text, templates) ?? text,
        ...(message.id !== '' ? { messageID: message.id } : {}),
      });
      return;
    }
    if (message.role !== 'assistant') return;
    addAssistant(message, shellTurn, building, at === lastSchemaError, messages, texts);
    shellTurn = false;
  });
  const last = building.blocks.at(-1);
  if (building.unfinished && last?.kind !== 'status-line')
    building.blocks.push({ kind: 'status-line', text: texts.unfinished, tone: 'error' });
  return { ...emptyThread(), blocks: building.blocks, loaded: true };
}
