// How the permission card's answer picks one of the options an ACP agent offers.
import { objectOrEmpty } from '../core/jsonShape';

export type PermissionReply = 'once' | 'always' | 'reject';

export interface PermissionOption {
  optionId?: unknown;
  kind?: unknown;
  name?: unknown;
}

export type PermissionOutcome =
  { outcome: { outcome: 'selected'; optionId: unknown } } | { outcome: { outcome: 'cancelled' } };

// "Allow once" never grants more than once: an agent that offers only "always" gets no answer
// but "cancelled", so a single approval cannot become a standing one.
const KINDS: Record<PermissionReply, string[]> = {
  once: ['allow_once'],
  always: ['allow_always'],
  reject: ['reject_once', 'reject_always'],
};

export function permissionOutcome(reply: string, options: PermissionOption[]): PermissionOutcome {
  const kinds = KINDS[reply as PermissionReply] ?? KINDS.reject;
  for (const kind of kinds) {
    const option = options.find((entry) => entry.kind === kind);
    if (option) return { outcome: { outcome: 'selected', optionId: option.optionId } };
  }
  return { outcome: { outcome: 'cancelled' } };
}

const RESOURCE_KEYS = ['command', 'filePath', 'file_path', 'path', 'abs_path'];

/** What the permission card shows: the action and the file or command it touches. */
export function permissionSubject(toolCall: unknown): { action: string; resources: string[] } {
  const call = objectOrEmpty(toolCall);
  const text = (value: unknown) => (typeof value === 'string' && value !== '' ? value : null);
  const action = text(call.kind) ?? text(call.title) ?? 'run';
  const input = objectOrEmpty(call.rawInput);
  for (const key of RESOURCE_KEYS) {
    const value = text(input[key]);
    if (value) return { action, resources: [value] };
  }
  const title = text(call.title);
  return { action, resources: title ? [title] : [] };
}
