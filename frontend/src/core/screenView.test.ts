import { describe, expect, it } from 'vitest';
import { conversationLabel, cutToWidth, type Group } from './layoutGroups';
import { recentScreens, type LayoutNode } from './layoutTree';
import { dragDivider, mountedScreens, paneZoom, RECENT_SCREENS, routeStep } from './screenView';

const leaf = (id: string, sessionId: string | null, terminal = false): LayoutNode => ({
  kind: 'leaf',
  id,
  sessionId,
  ...(terminal ? { content: { kind: 'terminal' as const } } : {}),
});

const group = (id: string, tree: LayoutNode | null, focusedLeafId: string | null): Group => ({
  id,
  name: '',
  tree,
  focusedLeafId,
  zoomedLeafId: null,
});

const row = (id: string, ...children: LayoutNode[]): LayoutNode => ({
  kind: 'split',
  id,
  dir: 'row',
  children,
  sizes: children.map(() => 1 / children.length),
});

describe('mounted screens', () => {
  const groups = Array.from({ length: 12 }, (_, i) =>
    group(`g${i + 1}`, leaf(`p${i + 1}`, null), null),
  );

  it('keep ten mounted, the active one visible and five hidden ones laid out', () => {
    let recent: string[] = [];
    for (const screen of groups.slice(0, 10))
      recent = recentScreens(recent, screen.id, RECENT_SCREENS);
    const mounted = mountedScreens(groups, 'g10', recent);
    expect(mounted.map(({ group: { id }, presence }) => `${id}:${presence}`)).toEqual([
      'g10:visible',
      'g9:laid-out',
      'g8:laid-out',
      'g7:laid-out',
      'g6:laid-out',
      'g5:laid-out',
      'g4:hidden',
      'g3:hidden',
      'g2:hidden',
      'g1:hidden',
    ]);
  });

  it('unmount the least recently active screen at the eleventh', () => {
    let recent: string[] = [];
    for (const screen of groups.slice(0, 11))
      recent = recentScreens(recent, screen.id, RECENT_SCREENS);
    const ids = mountedScreens(groups, 'g11', recent).map(({ group: { id } }) => id);
    expect(ids).toHaveLength(10);
    expect(ids).not.toContain('g1');
    // Going back to a screen brings it to the front without a second copy.
    recent = recentScreens(recent, 'g5', RECENT_SCREENS);
    expect(
      mountedScreens(groups, 'g5', recent)
        .map(({ group: { id } }) => id)
        .slice(0, 3),
    ).toEqual(['g5', 'g11', 'g10']);
  });

  it('leave out closed screens', () => {
    expect(
      mountedScreens(groups.slice(0, 2), 'g1', ['g1', 'g7', 'g2']).map(({ group: { id } }) => id),
    ).toEqual(['g1', 'g2']);
  });
});

describe('a divider drag', () => {
  it.each([
    ['follows the pointer', [0.5, 0.5], 1, 0.3, [0.3, 0.7]],
    ['stops at the minimum share at the very edge', [0.5, 0.5], 1, 0, [0.1, 0.9]],
    ['and at the other edge', [0.5, 0.5], 1, 1, [0.9, 0.1]],
    ['changes only its two neighbours', [0.2, 0.3, 0.5], 2, 0.95, [0.2, 0.7, 0.1]],
    ['counts from the shares before it', [0.2, 0.3, 0.5], 2, 0.25, [0.2, 0.1, 0.7]],
  ])('%s', (_, sizes, index, at, expected) => {
    const result = dragDivider(sizes, index, at);
    expect(result.map((size) => Number(size.toFixed(6)))).toEqual(expected);
  });
});

describe('an address naming a conversation', () => {
  const here = group('g1', row('p9', leaf('p1', 'ses_a'), leaf('p2', 'ses_b')), 'p1');
  const there = group('g2', row('p8', leaf('p3', 'ses_c'), leaf('p4', 'ses_d', true)), 'p4');

  it.each([
    ['already focused', [here, there], 'ses_a', { kind: 'none' }],
    ['shown in this screen', [here, there], 'ses_b', { kind: 'focus', leafId: 'p2' }],
    [
      'shown in another screen',
      [here, there],
      'ses_c',
      { kind: 'switch', groupId: 'g2', leafId: 'p3' },
    ],
    [
      'shown nowhere: the focused pane shows it',
      [here, there],
      'ses_z',
      { kind: 'bind', leafId: 'p1' },
    ],
    ['shown nowhere on an empty screen', [group('g1', null, null)], 'ses_z', { kind: 'reset' }],
  ])('%s', (_, groups, sessionId, expected) => {
    expect(routeStep(groups, 'g1', sessionId)).toEqual(expected);
  });

  it('a draft pane that just got its conversation is already in step', () => {
    const bound = group('g1', leaf('p1', 'ses_new'), 'p1');
    expect(routeStep([bound], 'g1', 'ses_new')).toEqual({ kind: 'none' });
  });
});

describe('tab labels of conversations', () => {
  it.each([
    ['Fit the spectra', 'Fit the spectra'],
    ['A title longer than sixteen', 'A title longer t…'],
    ['  ', undefined],
    ['New session - 2025-03-07T09:05:00.000Z', undefined],
    ['Child session - 2025-03-07T09:05:00.000Z', undefined],
    ['New session about spectra', 'New session abou…'],
    // Twenty CJK characters: eight fit in sixteen columns.
    ['光谱拟合与噪声估计的完整流程说明文档第二版', '光谱拟合与噪声估…'],
    ['스펙트럼 분석', '스펙트럼 분석'],
    ['ＦＵＬＬ－ＷＩＤＴＨ　ＴＥＸＴ', 'ＦＵＬＬ－ＷＩＤ…'],
  ])('%j reads %j', (title, expected) => {
    expect(conversationLabel(title)).toBe(expected);
  });

  it('cuts a character of two columns whole, never half', () => {
    expect(cutToWidth('abcdefghijklmno光', 16)).toBe('abcdefghijklmno…');
    expect(cutToWidth('😀'.repeat(17), 16)).toBe('😀'.repeat(16) + '…');
  });
});

describe('paneZoom', () => {
  it.each([
    [undefined, 1, 1],
    [undefined, 2, 0.9],
    [undefined, 3, 0.75],
    [undefined, 7, 0.75],
    [1.25, 3, 1.25],
    [1, 2, 1],
  ])('own zoom %s with %i panes gives %s', (own, panes, zoom) => {
    expect(paneZoom(own, panes)).toBe(zoom);
  });
});
