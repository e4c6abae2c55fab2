// Screens of split panes as immutable trees. Every function answers new nodes along the changed
// path and leaves its input alone, so views can compare nodes by identity.
import { isObject } from './jsonShape';

export const MIN_SIZE = 0.1;

export type Edge = 'left' | 'right' | 'top' | 'bottom';
export type SplitDir = 'row' | 'col';
export type RootScope = 'workspace' | 'base' | 'home';

/** A workspace file that a conversation presented. */
export interface ArtifactRef {
  kind: 'artifact';
  path: string;
  filename: string;
  artifact: string;
  title?: string;
  root?: RootScope;
}

export interface TerminalAgent {
  kind: 'claude' | 'codex';
  sessionId: string;
  running: boolean;
}

export type PaneContent =
  | { kind: 'terminal'; cwd?: string; name?: string; command?: string; agent?: TerminalAgent }
  | { kind: 'files'; path?: string }
  | { kind: 'notebook'; path: string; root?: RootScope }
  | { kind: 'editor'; path: string; root?: RootScope };

export interface LeafNode {
  kind: 'leaf';
  id: string;
  sessionId: string | null;
  content?: PaneContent;
  artifact?: ArtifactRef;
  zoom?: number;
}

export interface SplitNode {
  kind: 'split';
  id: string;
  dir: SplitDir;
  children: LayoutNode[];
  sizes: number[];
}

export type LayoutNode = LeafNode | SplitNode;

/** Hands out "p" and "g" identifiers; never reuses one within a page. */
export class IdSource {
  private pane = 0;
  private group = 0;

  nextPaneId(): string {
    this.pane += 1;
    return `p${this.pane}`;
  }

  nextGroupId(): string {
    this.group += 1;
    return `g${this.group}`;
  }

  /** After loading a stored layout: new ids continue past the highest stored ones. */
  raisePast(paneNumber: number, groupNumber: number): void {
    this.pane = Math.max(this.pane, paneNumber);
    this.group = Math.max(this.group, groupNumber);
  }
}

const optionalText = (value: unknown) => value === undefined || typeof value === 'string';
const optionalRoot = (value: unknown) =>
  value === undefined || value === 'workspace' || value === 'base' || value === 'home';

function isTerminalAgent(value: unknown): boolean {
  return (
    isObject(value) &&
    (value.kind === 'claude' || value.kind === 'codex') &&
    typeof value.sessionId === 'string' &&
    typeof value.running === 'boolean'
  );
}

export function isPaneContent(value: unknown): value is PaneContent {
  if (!isObject(value)) return false;
  switch (value.kind) {
    case 'terminal':
      return (
        optionalText(value.cwd) &&
        optionalText(value.name) &&
        optionalText(value.command) &&
        (value.agent === undefined || isTerminalAgent(value.agent))
      );
    case 'files':
      return optionalText(value.path);
    case 'notebook':
    case 'editor':
      return typeof value.path === 'string' && optionalRoot(value.root);
    default:
      return false;
  }
}

export function isArtifactRef(value: unknown): value is ArtifactRef {
  return (
    isObject(value) &&
    value.kind === 'artifact' &&
    typeof value.path === 'string' &&
    typeof value.filename === 'string' &&
    typeof value.artifact === 'string'
  );
}

export function equalShares(count: number): number[] {
  return Array.from({ length: count }, () => 1 / count);
}

export function normalizeShares(sizes: number[]): number[] {
  const sum = sizes.reduce((total, size) => total + size, 0);
  if (!(sum > 0)) return equalShares(sizes.length);
  return sizes.map((size) => size / sum);
}

export function leaves(node: LayoutNode | null): LeafNode[] {
  if (!node) return [];
  if (node.kind === 'leaf') return [node];
  return node.children.flatMap(leaves);
}

export function findLeaf(tree: LayoutNode | null, id: string): LeafNode | undefined {
  return leaves(tree).find((leaf) => leaf.id === id);
}

export function findSplit(tree: LayoutNode | null, id: string): SplitNode | undefined {
  if (!tree || tree.kind === 'leaf') return undefined;
  if (tree.id === id) return tree;
  for (const child of tree.children) {
    const found = findSplit(child, id);
    if (found) return found;
  }
  return undefined;
}

export function makeLeaf(ids: IdSource, sessionId: string | null): LeafNode {
  return { kind: 'leaf', id: ids.nextPaneId(), sessionId };
}

export function makeContentLeaf(ids: IdSource, content: PaneContent): LeafNode {
  return { kind: 'leaf', id: ids.nextPaneId(), sessionId: null, content };
}

export function makeArtifactLeaf(
  ids: IdSource,
  sessionId: string,
  artifact: ArtifactRef,
): LeafNode {
  return { kind: 'leaf', id: ids.nextPaneId(), sessionId, artifact };
}

/** One-child splits give way to their child; a child split of the same direction merges up. */
export function normalize(node: LayoutNode): LayoutNode {
  if (node.kind === 'leaf') return node;
  const children: LayoutNode[] = [];
  const sizes: number[] = [];
  node.children.forEach((child, index) => {
    const share = node.sizes[index] ?? 0;
    const flat = normalize(child);
    if (flat.kind === 'split' && flat.dir === node.dir) {
      flat.children.forEach((grandchild, inner) => {
        children.push(grandchild);
        sizes.push(share * (flat.sizes[inner] ?? 0));
      });
    } else {
      children.push(flat);
      sizes.push(share);
    }
  });
  if (children.length === 1 && children[0]) return children[0];
  return { ...node, children, sizes: normalizeShares(sizes) };
}

const edgeDir = (edge: Edge): SplitDir => (edge === 'left' || edge === 'right' ? 'row' : 'col');
const edgeBefore = (edge: Edge) => edge === 'left' || edge === 'top';

function insertAt(
  node: LayoutNode,
  ids: IdSource,
  targetId: string,
  edge: Edge,
  leaf: LeafNode,
): LayoutNode {
  const dir = edgeDir(edge);
  const pair = (target: LayoutNode): SplitNode => ({
    kind: 'split',
    id: ids.nextPaneId(),
    dir,
    children: edgeBefore(edge) ? [leaf, target] : [target, leaf],
    sizes: equalShares(2),
  });
  if (node.kind === 'leaf') return node.id === targetId ? pair(node) : node;
  const index = node.children.findIndex((child) => child.kind === 'leaf' && child.id === targetId);
  if (index >= 0) {
    if (node.dir === dir) {
      const children = [...node.children];
      children.splice(edgeBefore(edge) ? index : index + 1, 0, leaf);
      return { ...node, children, sizes: equalShares(children.length) };
    }
    const children = [...node.children];
    children[index] = pair(node.children[index] as LeafNode);
    return { ...node, children };
  }
  const children = node.children.map((child) => insertAt(child, ids, targetId, edge, leaf));
  return children.some((child, i) => child !== node.children[i]) ? { ...node, children } : node;
}

export function insertLeaf(
  ids: IdSource,
  tree: LayoutNode,
  targetId: string,
  edge: Edge,
  leaf: LeafNode,
): LayoutNode {
  if (!findLeaf(tree, targetId)) return tree;
  return normalize(insertAt(tree, ids, targetId, edge, leaf));
}

function withoutLeaf(node: LayoutNode, id: string): LayoutNode {
  if (node.kind === 'leaf') return node;
  const index = node.children.findIndex((child) => child.kind === 'leaf' && child.id === id);
  if (index >= 0) {
    const children = node.children.filter((_, i) => i !== index);
    return { ...node, children, sizes: equalShares(children.length) };
  }
  const children = node.children.map((child) => withoutLeaf(child, id));
  return children.some((child, i) => child !== node.children[i]) ? { ...node, children } : node;
}

/** Undefined when the pane is missing or is the tree's only pane. */
export function removeLeaf(
  tree: LayoutNode,
  id: string,
): { tree: LayoutNode; nextFocus: string | null } | undefined {
  const all = leaves(tree);
  const index = all.findIndex((leaf) => leaf.id === id);
  if (all.length <= 1 || index < 0) return undefined;
  const next = all[index + 1] ?? all[index - 1];
  return { tree: normalize(withoutLeaf(tree, id)), nextFocus: next?.id ?? null };
}

function mapNode(
  node: LayoutNode,
  id: string,
  change: (node: LayoutNode) => LayoutNode,
): LayoutNode {
  if (node.id === id) return change(node);
  if (node.kind === 'leaf') return node;
  const children = node.children.map((child) => mapNode(child, id, change));
  return children.some((child, i) => child !== node.children[i]) ? { ...node, children } : node;
}

export function setSplitSizes(tree: LayoutNode, splitId: string, sizes: number[]): LayoutNode {
  const split = findSplit(tree, splitId);
  if (!split || split.children.length !== sizes.length) return tree;
  const shares = normalizeShares(sizes.map((size) => Math.max(MIN_SIZE, size)));
  return mapNode(tree, splitId, (node) => ({ ...node, sizes: shares }) as SplitNode);
}

/** Changes one pane; the tree is answered unchanged when the pane is missing. */
export function updateLeaf(
  tree: LayoutNode,
  leafId: string,
  change: (leaf: LeafNode) => LeafNode,
): LayoutNode {
  return mapNode(tree, leafId, (node) => (node.kind === 'leaf' ? change(node) : node));
}

export function setLeafSession(tree: LayoutNode, leafId: string, sessionId: string | null) {
  return updateLeaf(tree, leafId, (leaf) => {
    const next = { ...leaf, sessionId };
    delete next.artifact;
    return next;
  });
}

function pathTo(node: LayoutNode, id: string): number[] | undefined {
  if (node.id === id) return node.kind === 'leaf' ? [] : undefined;
  if (node.kind === 'leaf') return undefined;
  for (const [index, child] of node.children.entries()) {
    const rest = pathTo(child, id);
    if (rest) return [index, ...rest];
  }
  return undefined;
}

export function isDockedOn(tree: LayoutNode, anchorId: string, otherId: string, edge: Edge) {
  const anchor = pathTo(tree, anchorId);
  const other = pathTo(tree, otherId);
  if (!anchor || !other) return false;
  let depth = 0;
  while (depth < anchor.length && depth < other.length && anchor[depth] === other[depth]) depth++;
  if (depth === anchor.length || depth === other.length) return false;
  let split: LayoutNode = tree;
  for (const index of anchor.slice(0, depth)) {
    if (split.kind !== 'split') return false;
    split = split.children[index] as LayoutNode;
  }
  if (split.kind !== 'split' || split.dir !== edgeDir(edge)) return false;
  const otherIndex = other[depth] as number;
  const anchorIndex = anchor[depth] as number;
  return edgeBefore(edge) ? otherIndex < anchorIndex : otherIndex > anchorIndex;
}

export function adjacentLeafId(tree: LayoutNode | null, id: string, dir: 'prev' | 'next') {
  const all = leaves(tree);
  const index = all.findIndex((leaf) => leaf.id === id);
  if (index < 0) return all[0]?.id ?? id;
  const step = dir === 'next' ? 1 : -1;
  return (all[(index + step + all.length) % all.length] as LeafNode).id;
}

export function recentScreens(list: string[], id: string, max: number): string[] {
  return [id, ...list.filter((entry) => entry !== id)].slice(0, Math.max(1, max));
}

/** Which edge of a pane a pointer is nearest, from its offsets to the centre, scaled to the size. */
export function edgeAt(
  rect: { left: number; top: number; width: number; height: number },
  x: number,
  y: number,
): Edge {
  const dx = (x - (rect.left + rect.width / 2)) / (rect.width / 2 || 1);
  const dy = (y - (rect.top + rect.height / 2)) / (rect.height / 2 || 1);
  if (Math.abs(dx) >= Math.abs(dy)) return dx >= 0 ? 'right' : 'left';
  return dy >= 0 ? 'bottom' : 'top';
}
