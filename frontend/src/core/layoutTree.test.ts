import { describe, expect, it } from 'vitest';
import {
  adjacentLeafId,
  edgeAt,
  IdSource,
  insertLeaf,
  isDockedOn,
  leaves,
  makeLeaf,
  normalize,
  removeLeaf,
  setSplitSizes,
  type LayoutNode,
  type LeafNode,
  type SplitNode,
} from './layoutTree';

const leaf = (id: string): LeafNode => ({ kind: 'leaf', id, sessionId: null });
const split = (
  id: string,
  dir: 'row' | 'col',
  children: LayoutNode[],
  sizes: number[],
): SplitNode => ({
  kind: 'split',
  id,
  dir,
  children,
  sizes,
});
const shape = (node: LayoutNode): unknown =>
  node.kind === 'leaf' ? node.id : { [node.dir]: node.children.map(shape), sizes: node.sizes };

describe('insertLeaf', () => {
  it('splitting in the same direction flattens into equal shares', () => {
    const ids = new IdSource();
    const first = makeLeaf(ids, 's1');
    const second = makeLeaf(ids, null);
    const two = insertLeaf(ids, first, first.id, 'right', second);
    expect(shape(two)).toEqual({ row: ['p1', 'p2'], sizes: [0.5, 0.5] });
    const third = makeLeaf(ids, null);
    const three = insertLeaf(ids, two, second.id, 'right', third);
    expect(shape(three)).toEqual({ row: ['p1', 'p2', third.id], sizes: [1 / 3, 1 / 3, 1 / 3] });
  });

  it('a cross split replaces the pane and keeps the shares around it', () => {
    const ids = new IdSource();
    ids.raisePast(10, 0);
    const tree = split('s', 'row', [leaf('a'), leaf('b')], [0.7, 0.3]);
    const result = insertLeaf(ids, tree, 'b', 'top', leaf('c'));
    expect(shape(result)).toEqual({
      row: ['a', { col: ['c', 'b'], sizes: [0.5, 0.5] }],
      sizes: [0.7, 0.3],
    });
    expect(tree.children[1]).toEqual(leaf('b'));
  });

  it('a missing target leaves the tree as it was', () => {
    const tree = leaf('a');
    expect(insertLeaf(new IdSource(), tree, 'zz', 'left', leaf('b'))).toBe(tree);
  });
});

describe('removeLeaf', () => {
  it('removing one of two leaves the other as the whole tree', () => {
    const result = removeLeaf(split('s', 'row', [leaf('a'), leaf('b')], [0.2, 0.8]), 'a');
    expect(result).toEqual({ tree: leaf('b'), nextFocus: 'b' });
  });

  it('focuses the next pane, else the previous, and evens out the split', () => {
    const tree = split('s', 'col', [leaf('a'), leaf('b'), leaf('c')], [0.5, 0.3, 0.2]);
    expect(removeLeaf(tree, 'b')?.nextFocus).toBe('c');
    const last = removeLeaf(tree, 'c');
    expect(last?.nextFocus).toBe('b');
    expect(shape(last!.tree)).toEqual({ col: ['a', 'b'], sizes: [0.5, 0.5] });
  });

  it.each([
    ['the only pane', leaf('a'), 'a'],
    ['a missing pane', split('s', 'row', [leaf('a'), leaf('b')], [0.5, 0.5]), 'x'],
  ])('has no answer for %s', (_name, tree, id) => {
    expect(removeLeaf(tree, id)).toBeUndefined();
  });
});

it('normalize merges nested splits of one direction by multiplying shares', () => {
  const tree = split(
    'r',
    'row',
    [
      leaf('a'),
      split('inner', 'row', [leaf('b'), leaf('c')], [0.25, 0.75]),
      split('one', 'col', [leaf('d')], [1]),
    ],
    [0.5, 0.4, 0.1],
  );
  const flat = normalize(tree) as SplitNode;
  expect(leaves(flat).map((l) => l.id)).toEqual(['a', 'b', 'c', 'd']);
  expect(flat.sizes.map((s) => +s.toFixed(3))).toEqual([0.5, 0.1, 0.3, 0.1]);
});

it('split sizes never fall below the minimum share and are ignored when the count differs', () => {
  const tree = split('s', 'row', [leaf('a'), leaf('b')], [0.5, 0.5]);
  const result = setSplitSizes(tree, 's', [0.99, 0]) as SplitNode;
  expect(result.sizes[1]).toBeCloseTo(0.1 / 1.09);
  expect(setSplitSizes(tree, 's', [1])).toBe(tree);
  expect(setSplitSizes(tree, 'nope', [0.3, 0.7])).toBe(tree);
});

describe('isDockedOn', () => {
  const tree = split(
    'r',
    'row',
    [leaf('a'), split('c', 'col', [leaf('b'), leaf('d')], [0.5, 0.5])],
    [0.5, 0.5],
  );
  it.each([
    ['a', 'b', 'right', true],
    ['b', 'a', 'left', true],
    ['a', 'b', 'left', false],
    ['b', 'd', 'bottom', true],
    ['d', 'b', 'top', true],
    ['b', 'd', 'right', false],
    ['a', 'missing', 'right', false],
  ] as const)('%s with %s at %s: %s', (anchor, other, edge, expected) => {
    expect(isDockedOn(tree, anchor, other, edge)).toBe(expected);
  });
});

it('adjacent panes wrap around, and a missing id gives the first pane', () => {
  const tree = split('s', 'row', [leaf('a'), leaf('b'), leaf('c')], [0.3, 0.3, 0.4]);
  expect(adjacentLeafId(tree, 'c', 'next')).toBe('a');
  expect(adjacentLeafId(tree, 'a', 'prev')).toBe('c');
  expect(adjacentLeafId(tree, 'zz', 'next')).toBe('a');
  expect(adjacentLeafId(null, 'zz', 'next')).toBe('zz');
});

it.each([
  [190, 45, 'right'],
  [195, 10, 'right'],
  [10, 50, 'left'],
  [100, 98, 'bottom'],
  [100, 2, 'top'],
] as const)('a pointer at (%s, %s) of a 200x100 pane aims at its %s edge', (x, y, edge) => {
  expect(edgeAt({ left: 0, top: 0, width: 200, height: 100 }, x, y)).toBe(edge);
});
