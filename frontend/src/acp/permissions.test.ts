import { expect, it } from 'vitest';
import { permissionOutcome, permissionSubject } from './permissions';

const option = (kind: string) => ({ optionId: `id-${kind}`, name: kind, kind });
const selected = (kind: string) => ({ outcome: { outcome: 'selected', optionId: `id-${kind}` } });
const cancelled = { outcome: { outcome: 'cancelled' } };

it.each([
  ['once', ['reject_once', 'allow_once', 'allow_always'], selected('allow_once')],
  // A single approval never becomes a standing one.
  ['once', ['reject_once', 'allow_always'], cancelled],
  ['once', ['reject_once', 'reject_always'], cancelled],
  ['always', ['allow_once', 'allow_always'], selected('allow_always')],
  ['always', ['allow_once'], cancelled],
  ['reject', ['allow_always', 'reject_always', 'reject_once'], selected('reject_once')],
  ['reject', ['allow_once', 'reject_always'], selected('reject_always')],
  ['reject', ['allow_once'], cancelled],
  ['something else', ['allow_once', 'reject_once'], selected('reject_once')],
])('"%s" among %j', (reply, kinds, outcome) => {
  expect(permissionOutcome(reply, kinds.map(option))).toEqual(outcome);
});

it.each([
  [{ kind: 'execute', rawInput: { command: 'ls', path: 'x' } }, 'execute', ['ls']],
  [{ title: 'Edit', rawInput: { command: '', file_path: '/a/b' } }, 'Edit', ['/a/b']],
  [{ title: 'Fetch page', rawInput: {} }, 'Fetch page', ['Fetch page']],
  [undefined, 'run', []],
])('the tool call %j asks to %s %j', (toolCall, action, resources) => {
  expect(permissionSubject(toolCall)).toEqual({ action, resources });
});
