// What the conversation view draws, derived from a thread's blocks: which blocks show, how they
// split into turns, which runs of work fold away behind "Worked", and which tool calls group.
import type { Block } from '../../agent/threadBlocks';
import type { ArtifactRef as LayoutArtifactRef } from '../../core/layoutTree';

/** A workspace file in a thread: the layout's reference plus where it came from. */
export interface ArtifactRef extends LayoutArtifactRef {
  tool: string;
  content?: string;
  language?: string;
  presentation?: { mode: 'inline' | 'panel'; requestId: string; title?: string };
}

export type { Finding } from '../../agent/reviewParser';

type StatusBlock = Extract<Block, { kind: 'status-line' }>;

/** Every block the view draws: the store's blocks, presented files and stall warnings. */
export type ViewBlock =
  | Exclude<Block, StatusBlock>
  | (StatusBlock & { stall?: { key: string } })
  | ({ kind: 'artifact' } & Omit<ArtifactRef, 'kind'>);

export type ViewToolCall = Extract<ViewBlock, { kind: 'tool-call' }>;
export type ViewAgent = Extract<ViewBlock, { kind: 'agent' }>;

/** A block with its position in the thread, which keys it for React and for display state. */
export interface Placed {
  block: ViewBlock;
  at: number;
}

export interface Segment {
  foldable: boolean;
  items: Placed[];
}

export interface Turn {
  lead: Placed | null;
  segments: Segment[];
  answer: Placed[];
  folded: boolean;
}

export type DrawItem = { kind: 'block'; item: Placed } | { kind: 'group'; items: Placed[] };

const isFoldable = (block: ViewBlock) => block.kind === 'tool-call' || block.kind === 'agent';

/** Reasoning never shows; tool-written files show only when nothing was presented on purpose. */
export function prepareBlocks(blocks: readonly ViewBlock[]): Placed[] {
  const placed = blocks.map((block, at) => ({ block, at }));
  const hasUnpresented = blocks.some(
    (block) => block.kind === 'artifact' && block.presentation === undefined,
  );
  return placed.filter(
    ({ block }) =>
      block.kind !== 'reasoning' &&
      !(hasUnpresented && block.kind === 'artifact' && block.presentation === undefined),
  );
}

function segmentsOf(items: Placed[]): Segment[] {
  const segments: Segment[] = [];
  for (const item of items) {
    const foldable = isFoldable(item.block);
    const last = segments.at(-1);
    if (last && last.foldable === foldable) last.items.push(item);
    else segments.push({ foldable, items: [item] });
  }
  return segments;
}

export function splitTurns(placed: readonly Placed[]): Turn[] {
  const groups: { lead: Placed | null; rest: Placed[] }[] = [];
  for (const item of placed) {
    if (item.block.kind === 'user') groups.push({ lead: item, rest: [] });
    else if (groups.length === 0) groups.push({ lead: null, rest: [item] });
    else groups.at(-1)!.rest.push(item);
  }
  return groups.map(({ lead, rest }) => {
    let answerAt = -1;
    for (let i = rest.length - 1; i >= 0; i--)
      if (rest[i]!.block.kind === 'agent') {
        answerAt = i;
        break;
      }
    const before = answerAt < 0 ? rest : rest.slice(0, answerAt);
    const answer = answerAt < 0 ? [] : rest.slice(answerAt);
    const segments = segmentsOf(before);
    const folded = answer.length > 0 && segments.some((segment) => segment.foldable);
    return { lead, segments, answer, folded };
  });
}

/** The answers' texts a turn shows once drawn: folded work shows only when opened. */
export function drawnAnswers(turn: Turn): string[] {
  const shown = turn.segments.filter((segment) => !(turn.folded && segment.foldable));
  return [...shown.flatMap((segment) => segment.items), ...turn.answer].flatMap(({ block }) =>
    block.kind === 'agent' ? [block.markdown] : [],
  );
}

/** Runs of tool calls that are not waiting for approval become groups; the rest stand alone. */
export function drawItems(items: readonly Placed[]): DrawItem[] {
  const drawn: DrawItem[] = [];
  for (const item of items) {
    const grouped = item.block.kind === 'tool-call' && item.block.status !== 'waiting-approval';
    const last = drawn.at(-1);
    if (grouped && last?.kind === 'group') last.items.push(item);
    else if (grouped) drawn.push({ kind: 'group', items: [item] });
    else drawn.push({ kind: 'block', item });
  }
  return drawn;
}

/** The span of work in a segment, in milliseconds, or 0 when its times give no positive span. */
export function segmentSpan(items: readonly Placed[]): number {
  let start = Infinity;
  let end = -Infinity;
  for (const { block } of items) {
    const times =
      block.kind === 'tool-call'
        ? [block.startedAt, block.endedAt]
        : block.kind === 'agent'
          ? [block.created, block.completed]
          : [];
    const [from, to] = times;
    if (from !== undefined) start = Math.min(start, from);
    if (to !== undefined) end = Math.max(end, to);
  }
  return end > start ? end - start : 0;
}

/** Whole units for durations: seconds under a minute, then minutes, then hours. */
export function durationParts(ms: number): { value: number; unit: 'second' | 'minute' | 'hour' }[] {
  const seconds = Math.round(ms / 1000);
  if (seconds < 60) return [{ value: seconds, unit: 'second' }];
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) {
    const rest = seconds % 60;
    return rest === 0
      ? [{ value: minutes, unit: 'minute' }]
      : [
          { value: minutes, unit: 'minute' },
          { value: rest, unit: 'second' },
        ];
  }
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  return rest === 0
    ? [{ value: hours, unit: 'hour' }]
    : [
        { value: hours, unit: 'hour' },
        { value: rest, unit: 'minute' },
      ];
}

export type ToolVerb = 'ran' | 'created' | 'edited' | 'read' | 'searched' | 'listed' | 'fetched';

const VERB_OF_TOOL: [RegExp, ToolVerb][] = [
  [/^(bash|shell|run|exec)/i, 'ran'],
  [/^(write|create)/i, 'created'],
  [/^(edit|multiedit|str_replace|apply_patch|patch)/i, 'edited'],
  [/^read/i, 'read'],
  [/^(grep|search|glob|find|codesearch|websearch)/i, 'searched'],
  [/^(list|ls)$/i, 'listed'],
  [/^(webfetch|fetch)/i, 'fetched'],
];

const VERB_WORDS: Record<string, ToolVerb> = {
  ran: 'ran',
  created: 'created',
  edited: 'edited',
  read: 'read',
  searched: 'searched',
  listed: 'listed',
  fetched: 'fetched',
};

/** The verb a call is shown with: the block's own verb when it names one, else by its tool. */
export function toolVerb(block: ViewToolCall): ToolVerb | null {
  const own = block.verb?.toLowerCase();
  if (own && own in VERB_WORDS) return VERB_WORDS[own]!;
  for (const [pattern, verb] of VERB_OF_TOOL) if (pattern.test(block.tool)) return verb;
  return null;
}

/** Per verb in order of first appearance, how many calls; null stands for other calls. */
export function verbCounts(calls: readonly ViewToolCall[]): [ToolVerb | null, number][] {
  const counts = new Map<ToolVerb | null, number>();
  for (const call of calls) {
    const verb = toolVerb(call);
    counts.set(verb, (counts.get(verb) ?? 0) + 1);
  }
  return [...counts];
}

/** The first line with something on it, for a failed call's one-line reason. */
export function firstLine(text: string | undefined): string {
  return (
    text
      ?.split('\n')
      .find((line) => line.trim() !== '')
      ?.trim() ?? ''
  );
}
