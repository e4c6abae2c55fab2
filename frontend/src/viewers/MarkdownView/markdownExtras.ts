// The plugins a text is rendered with: GitHub Markdown always; mathematics and highlighting only
// for texts that need them, loaded on first use so that a page without them never pays for them.
import type { Element, Root } from 'hast';
import type { Options } from 'react-markdown';
import { HIGHLIGHTED_CHARS } from '../../core/highlightLimits';
import remarkGfm from 'remark-gfm';
import remarkHideComments from './remarkHideComments';

export type Plugins = NonNullable<Options['remarkPlugins']>;

interface Extras {
  math: { remark: Plugins; rehype: Plugins } | null;
  highlight: Plugins | null;
}

const extras: Extras = { math: null, highlight: null };
let mathLoading: Promise<void> | null = null;
let highlightLoading: Promise<void> | null = null;

function loadMath(): Promise<void> {
  mathLoading ??= Promise.all([
    import('remark-math'),
    import('rehype-katex'),
    import('./katexStyles'),
  ]).then(([math, katex]) => {
    extras.math = {
      remark: [math.default],
      rehype: [[katex.default, { throwOnError: false, strict: 'ignore' }]],
    };
  });
  return mathLoading;
}

function loadHighlight(): Promise<void> {
  highlightLoading ??= import('rehype-highlight').then((highlight) => {
    // One highlighter for every text: set up per render, it built all its grammars again for each
    // answer drawn.
    const highlightTree = highlight.default({ detect: false });
    extras.highlight = [
      () => (tree: Root, file: Parameters<typeof highlightTree>[1]) => {
        markLongCode(tree);
        highlightTree(tree, file);
      },
    ];
  });
  return highlightLoading;
}

/** Code blocks longer than a grammar may colour are marked to be left plain. */
function markLongCode(tree: Root) {
  const stack: (Root | Element)[] = [tree];
  for (let node = stack.pop(); node; node = stack.pop()) {
    for (const child of node.children) {
      if (child.type !== 'element') continue;
      if (child.tagName === 'code' && codeLength(child) > HIGHLIGHTED_CHARS) {
        const classes = Array.isArray(child.properties.className) ? child.properties.className : [];
        child.properties.className = [...classes, 'no-highlight'];
      } else stack.push(child);
    }
  }
}

function codeLength(code: Element): number {
  let length = 0;
  for (const child of code.children) if (child.type === 'text') length += child.value.length;
  return length;
}

const needsMath = (source: string) => source.includes('$');
const needsHighlight = (source: string) => source.includes('```') || source.includes('~~~');

/** Loads the extras `source` needs that have not loaded yet; null if there are none. */
export function loadExtras(source: string): Promise<void> | null {
  const waits: Promise<void>[] = [];
  if (needsMath(source) && !extras.math) waits.push(loadMath());
  if (needsHighlight(source) && !extras.highlight) waits.push(loadHighlight());
  return waits.length > 0 ? Promise.all(waits).then(() => undefined) : null;
}

export interface TextPlugins {
  remark: Plugins;
  rehype: Plugins;
  /** Which extras take part: a text rendered before one loaded renders anew once it has. */
  key: string;
}

/** The plugins `source` renders with now, from those it needs that have loaded. */
export function pluginsFor(source: string): TextPlugins {
  const math = needsMath(source) ? extras.math : null;
  const highlight = needsHighlight(source) ? extras.highlight : null;
  return {
    remark: [remarkGfm, remarkHideComments, ...(math?.remark ?? [])],
    rehype: [...(math?.rehype ?? []), ...(highlight ?? [])],
    key: `${math ? 'm' : '-'}${highlight ? 'h' : '-'}`,
  };
}
