// Markdown rendered ahead of being drawn, a step at a time, so that no step holds the page for a
// whole long answer. The whole text is parsed into one HTML tree, so that lists, footnotes and
// references see all of it; each top-level block of that tree then gets its formulas and
// highlighting and becomes React elements in a step of its own. What the steps make is kept and
// drawn in place of rendering the text again.
import type { Root } from 'hast';
import { createElement, Fragment, type ReactElement } from 'react';
import Markdown, { type Components } from 'react-markdown';
import remarkParse from 'remark-parse';
import remarkRehype from 'remark-rehype';
import { unified } from 'unified';
import { safeAddress } from '../../core/markdownText';
import { markdownTooDeep } from '../../core/nestingDepth';
import { pluginsFor, type Plugins } from './markdownExtras';

// Enough for the turns prepared ahead and drawn since; the least recently drawn go first. Kept for
// a whole long history, every answer's elements would stay after its conversation is closed.
const KEPT_TEXTS = 64;

interface Preparing {
  pieces: Root[];
  rendered: ReactElement[];
  done: ReactElement | null;
}

const kept = new WeakMap<Components, Map<string, Preparing>>();

const urlTransform = (url: string) => safeAddress(url);

// Longer texts are drawn as they are written: parsing one takes the page for a second or more at
// once (a one-word answer of a megabyte held it), and no step of the parse can be put off.
const LONGEST_PARSED = 200_000;

function asWritten(source: string): ReactElement {
  return createElement('p', { className: 'markdown__as-written' }, source);
}

function keptFor(components: Components): Map<string, Preparing> {
  let texts = kept.get(components);
  if (!texts) kept.set(components, (texts = new Map<string, Preparing>()));
  return texts;
}

/** The whole text as HTML's tree, before formulas and highlighting. */
function wholeTree(source: string, remark: Plugins): Root {
  const processor = unified()
    .use(remarkParse)
    .use(remark)
    .use(remarkRehype, { allowDangerousHtml: true });
  return processor.runSync(processor.parse(source), source);
}

/** The tree's top-level elements, each with the text between it and the next. */
function topLevelPieces(tree: Root): Root[] {
  const pieces: Root[] = [];
  for (const node of tree.children) {
    const last = pieces.at(-1);
    if (last && node.type !== 'element') last.children.push(node);
    else pieces.push({ type: 'root', children: [node] });
  }
  return pieces;
}

/** A rehype plugin that hands on `piece` as the tree the next plugins work on. */
function treeOf(piece: Root) {
  return () => piece;
}

function renderPiece(piece: Root, rehype: Plugins, components: Components): ReactElement {
  return Markdown({
    children: '',
    rehypePlugins: [[treeOf, piece], ...rehype],
    urlTransform,
    components,
  });
}

function keyOf(source: string): string {
  return `${pluginsFor(source).key}${source}`;
}

/** Renders `source` a piece at a time, at least one piece, until `deadline`; true once done. */
function prepareOne(source: string, components: Components, deadline: number): boolean {
  const plugins = pluginsFor(source);
  const texts = keptFor(components);
  const key = keyOf(source);
  let preparing = texts.get(key);
  // Each call takes at least a step, however late.
  let stepped = false;
  if (!preparing) {
    preparing = {
      pieces: topLevelPieces(wholeTree(source, plugins.remark)),
      rendered: [],
      done: null,
    };
    texts.set(key, preparing);
    if (texts.size > KEPT_TEXTS) texts.delete(texts.keys().next().value!);
    stepped = true;
  }
  while (!preparing.done && (!stepped || performance.now() < deadline)) {
    stepped = true;
    const piece = preparing.pieces[preparing.rendered.length];
    if (piece) preparing.rendered.push(renderPiece(piece, plugins.rehype, components));
    else {
      preparing.done = createElement(
        Fragment,
        null,
        ...preparing.rendered.map((element, index) =>
          createElement(Fragment, { key: index }, element),
        ),
      );
      preparing.pieces = [];
      preparing.rendered = [];
    }
  }
  return !!preparing.done;
}

/**
 * Renders `sources`, texts drawn together, with `components` a piece at a time until `deadline`
 * (`performance.now()`), at least one piece; true once all are kept, to be drawn by
 * `renderMarkdown`. More texts than can be kept are not prepared: they render as they are drawn.
 */
export function prepareMarkdown(
  sources: readonly string[],
  components: Components,
  deadline: number,
): boolean {
  if (sources.length > KEPT_TEXTS) return true;
  const texts = keptFor(components);
  let stepped = false;
  for (const source of sources) {
    if (source.length > LONGEST_PARSED || texts.get(keyOf(source))?.done) continue;
    // Drawn as written by the view, never parsed.
    if (markdownTooDeep(source)) continue;
    if (stepped && performance.now() >= deadline) return false;
    stepped = true;
    if (!prepareOne(source, components, deadline)) return false;
  }
  return true;
}

/** `source` as React elements: the kept ones if it was prepared, else rendered now. */
export function renderMarkdown(source: string, components: Components): ReactElement {
  if (source.length > LONGEST_PARSED) return asWritten(source);
  const texts = keptFor(components);
  const key = keyOf(source);
  const kept = texts.get(key);
  if (kept?.done) {
    // Drawn again: the last to go.
    texts.delete(key);
    texts.set(key, kept);
    return kept.done;
  }
  const plugins = pluginsFor(source);
  return createElement(Markdown, {
    remarkPlugins: plugins.remark,
    rehypePlugins: plugins.rehype,
    urlTransform,
    components,
    children: source,
  });
}
