// A `:has()` whose argument may match at any depth is matched again over everything below its
// subject whenever anything there changes. On a pane that is the whole conversation: thousands
// of turns walked on every turn drawn and every frame of a scroll.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { expect, it } from 'vitest';

// The stylesheets of the conversation and of the panes and screens around it.
const sheets = [
  'components/ConversationPane/ConversationPane.css',
  'components/Conversation/ConversationThread.css',
  'components/Conversation/TurnNavigator.css',
  'viewers/MarkdownView/MarkdownView.css',
  'components/LayoutPane/LayoutPane.css',
  'components/Pane/Pane.css',
  'styles/global.css',
];

/** The arguments of every `:has(...)` in `css`, with nested parentheses kept whole. */
function hasArguments(css: string): string[] {
  const found: string[] = [];
  for (let at = css.indexOf(':has('); at !== -1; at = css.indexOf(':has(', at + 1)) {
    let depth = 0;
    let end = at + 4;
    for (; end < css.length; end++) {
      if (css[end] === '(') depth++;
      else if (css[end] === ')' && --depth === 0) break;
    }
    found.push(css.slice(at + 5, end).trim());
  }
  return found;
}

it.each(sheets)('%s reaches into a pane only through child combinators', (sheet) => {
  const css = readFileSync(resolve(import.meta.dirname, '../..', sheet), 'utf8').replace(
    /\/\*[\s\S]*?\*\//g,
    '',
  );
  const unbounded = hasArguments(css)
    .flatMap((argument) => argument.split(','))
    .map((argument) => argument.trim())
    .filter((argument) => !argument.startsWith('>') || /[^>+~]\s+[^>+~\s]/.test(argument));
  expect(unbounded).toEqual([]);
});
