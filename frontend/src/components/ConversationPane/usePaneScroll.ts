import { useLayoutEffect, useRef, useState } from 'react';
import type { ViewBlock } from '../Conversation/threadModel';
import { useScrollToStay } from '../Conversation/scrollToStay';
import { scrollPositions } from '../../stores/scrollPositions';
import { useFollowResizes } from './useFollowResizes';

export const FOLLOW_PX = 80;

/** The thread's scroller: follows new content near the end, keeps each conversation's place. */
export function usePaneScroll(key: string, blocks: readonly ViewBlock[], interaction: unknown) {
  const scroller = useRef<HTMLDivElement | null>(null);
  const [scrollElement, setScrollElement] = useState<HTMLDivElement | null>(null);
  const [atLatest, setAtLatest] = useState(true);
  const following = useRef(true);
  const scrolling = useScrollToStay(scrollElement);

  // Follow new content while the view is near the end; keep the position otherwise.
  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element) return;
    // An empty conversation has no latest block to follow: its greeting is read from the top. It
    // is at its end, though, and follows what comes: a view scrolled to its top sees no scroll as
    // it empties, and stayed away from the end of the history loaded next.
    if (blocks.length === 0) {
      element.scrollTop = 0;
      following.current = true;
    } else if (following.current) element.scrollTop = element.scrollHeight;
  }, [blocks, interaction]);

  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element) return;
    // Kept as the distance from the end: a long conversation opens on its last turns and draws
    // the earlier ones above them, so a distance from the top would land elsewhere.
    scrolling.stop();
    const savedFromEnd = scrollPositions.get(`chat:${key}`);
    element.scrollTop =
      savedFromEnd !== undefined
        ? element.scrollHeight - savedFromEnd
        : blocks.length === 0
          ? 0
          : element.scrollHeight;
    // Only a new conversation restores its place; new blocks are followed above.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);

  useFollowResizes(scrollElement, following, blocks.length === 0);

  const onScroll = () => {
    const element = scroller.current;
    if (!element) return;
    const distance = element.scrollHeight - element.scrollTop - element.clientHeight;
    following.current = distance <= FOLLOW_PX;
    setAtLatest(distance <= Math.max(FOLLOW_PX, element.clientHeight));
    scrollPositions.set(`chat:${key}`, element.scrollHeight - element.scrollTop);
  };

  // Aimed again as it goes: the scroll's own first step ends the following, and each turn laid out
  // on the way moves the end.
  const toLatest = () => {
    if (!scroller.current) return;
    following.current = true;
    scrolling.go('end');
  };

  const attach = (element: HTMLDivElement | null) => {
    scroller.current = element;
    setScrollElement(element);
  };
  return { attach, scrollElement, atLatest, following, onScroll, toLatest };
}
