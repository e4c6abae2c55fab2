// Searching the text of an element: the hits as DOM ranges, in document order, bounded.

export const HIT_LIMIT = 2000;

export interface FindOptions {
  matchCase: boolean;
  regex: boolean;
}

/** The pattern for a query, or null when there is none or it does not compile. */
export function findPattern(query: string, options: FindOptions): RegExp | null {
  if (query === '') return null;
  const source = options.regex ? query : query.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  try {
    return new RegExp(source, options.matchCase ? 'g' : 'gi');
  } catch {
    return null;
  }
}

function skipped(node: Node, scope: Element): boolean {
  for (
    let element = node.parentElement;
    element && element !== scope;
    element = element.parentElement
  ) {
    const tag = element.tagName;
    if (tag === 'SCRIPT' || tag === 'STYLE' || element.hasAttribute('data-find-skip')) return true;
  }
  return false;
}

export function findHits(
  scope: Element,
  query: string,
  options: FindOptions,
  limit = HIT_LIMIT,
): Range[] {
  const pattern = findPattern(query, options);
  if (!pattern) return [];
  const hits: Range[] = [];
  const walker = scope.ownerDocument.createTreeWalker(scope, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const text = node.nodeValue ?? '';
    if (text === '' || skipped(node, scope)) continue;
    pattern.lastIndex = 0;
    for (let match = pattern.exec(text); match; match = pattern.exec(text)) {
      if (match[0] === '') {
        pattern.lastIndex++;
        continue;
      }
      const range = scope.ownerDocument.createRange();
      range.setStart(node, match.index);
      range.setEnd(node, match.index + match[0].length);
      hits.push(range);
      if (hits.length >= limit) return hits;
    }
  }
  return hits;
}
