import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, expect, it } from 'vitest';
import { catalogues } from '../../i18n/allCatalogues';
import { NAMESPACES } from '../../i18n/catalogue';
import { i18n } from '../../i18n';
import type { LocaleCode } from '../../core/locale';
import { setupI18n } from '../../testing/i18n';
import { ToolGroup } from './ToolCalls';
import type { ViewToolCall } from './threadModel';

beforeAll(() => {
  setupI18n('en');
  for (const language of ['ja', 'zh-Hans'] as const)
    for (const namespace of NAMESPACES)
      i18n.addResourceBundle(language, namespace, catalogues[language]![namespace]);
});
afterEach(async () => {
  cleanup();
  await act(() => i18n.changeLanguage('en'));
});

const call = (tool: string, verb: string): ViewToolCall => ({
  kind: 'tool-call',
  title: tool,
  tool,
  verb,
  status: 'success',
});

it.each<[LocaleCode, string]>([
  ['en', 'Ran 2 commands, read a file'],
  ['ja', '2 件のコマンドを実行、1 個のファイルを読み込み'],
  ['zh-Hans', '运行了 2 条命令，读取了 1 个文件'],
])('a finished group in %s sums up its calls in one phrase list', async (language, summary) => {
  await act(() => i18n.changeLanguage(language));
  render(<ToolGroup calls={[call('bash', 'ran'), call('bash', 'ran'), call('read', 'read')]} />);
  expect(screen.getByRole('button').textContent).toContain(summary);
});
