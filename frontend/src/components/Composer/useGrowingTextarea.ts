import { useLayoutEffect, type RefObject } from 'react';

/** The input grows with its text up to a few lines, then scrolls. */
export function useGrowingTextarea(boxRef: RefObject<HTMLTextAreaElement | null>, text: string) {
  useLayoutEffect(() => {
    const element = boxRef.current;
    if (!element) return;
    element.style.height = 'auto';
    element.style.height = `${Math.min(element.scrollHeight, 160)}px`;
  }, [boxRef, text]);
}
