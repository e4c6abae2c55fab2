import * as ContextMenu from '@radix-ui/react-context-menu';
import {
  ClipboardCopy,
  ClipboardPaste,
  Columns2,
  Eraser,
  FolderOpen,
  History,
  MessageSquare,
  Pencil,
  Rows2,
  Search,
  SquareTerminal,
  TextSelect,
  X,
} from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { revealPath } from '../../bridge/commands';
import { copyText, readClipboardText } from '../../bridge/shell';
import type { PaneContent } from '../../core/layoutTree';
import type { LiveTerminal } from '../../terminal/emulator';
import { splitBesideTerminal } from '../../terminal/split';
import { terminalSplitStores } from '../../hooks/terminalSplit';
import { resumeCommand } from '../../terminal/startup';
import { ContextMenuItem } from '../../ui/Menu/ContextMenuItem';
import '../../ui/Menu/Menu.css';

type TerminalContent = Extract<PaneContent, { kind: 'terminal' }>;

const agentLabel = (kind: 'claude' | 'codex') => (kind === 'claude' ? 'Claude Code' : 'Codex');

/** The terminal's context menu. */
export function TerminalMenu({
  leafId,
  content,
  live,
  onFind,
  onRename,
  onClose,
}: {
  leafId: string;
  content: TerminalContent;
  live: LiveTerminal | null;
  onFind: () => void;
  onRename: () => void;
  onClose: () => void;
}) {
  const { t } = useTranslation('session');
  const type = (text: string) => live?.type(text);
  const resume = content.agent && !content.agent.running ? resumeCommand(content.agent) : null;
  const splitWith = (dir: 'row' | 'col', what: 'terminal' | 'session') =>
    splitBesideTerminal(terminalSplitStores(), leafId, content.cwd, dir, what);

  return (
    <ContextMenu.Portal>
      <ContextMenu.Content className="menu" aria-label={t('terminal.menu.label')}>
        <ContextMenuItem
          icon={<ClipboardCopy />}
          onSelect={() => {
            const selection = live?.terminal.getSelection() ?? '';
            if (selection) void copyText(selection).catch(() => undefined);
          }}
        >
          {t('terminal.menu.copy')}
        </ContextMenuItem>
        <ContextMenuItem
          icon={<ClipboardPaste />}
          onSelect={() =>
            void readClipboardText().then((text) => {
              if (text) type(text);
            })
          }
        >
          {t('terminal.menu.paste')}
        </ContextMenuItem>
        <ContextMenuItem icon={<TextSelect />} onSelect={() => live?.terminal.selectAll()}>
          {t('terminal.menu.selectAll')}
        </ContextMenuItem>
        <ContextMenu.Separator className="menu__separator" />
        <ContextMenuItem
          icon={<Eraser />}
          onSelect={() => {
            live?.terminal.clear();
            live?.focus();
          }}
        >
          {t('terminal.menu.clear')}
        </ContextMenuItem>
        {content.cwd && (
          <ContextMenuItem
            icon={<FolderOpen />}
            onSelect={() => void revealPath(content.cwd ?? '', null).catch(() => undefined)}
          >
            {t('terminal.menu.reveal')}
          </ContextMenuItem>
        )}
        {content.agent && resume && (
          <ContextMenuItem
            icon={<History />}
            onSelect={() => {
              type(`${resume}\n`);
              live?.focus();
            }}
          >
            {t('terminal.menu.resume', { agent: agentLabel(content.agent.kind) })}
          </ContextMenuItem>
        )}
        <ContextMenuItem icon={<Search />} onSelect={onFind}>
          {t('terminal.menu.find')}
        </ContextMenuItem>
        <ContextMenuItem icon={<Pencil />} onSelect={onRename}>
          {t('terminal.menu.rename')}
        </ContextMenuItem>
        <ContextMenu.Separator className="menu__separator" />
        {(['row', 'col'] as const).map((dir) => (
          <ContextMenu.Sub key={dir}>
            <ContextMenu.SubTrigger className="menu__item">
              <span className="menu__icon">{dir === 'row' ? <Columns2 /> : <Rows2 />}</span>
              <span className="menu__text">
                {dir === 'row' ? t('terminal.menu.splitRight') : t('terminal.menu.splitDown')}
              </span>
            </ContextMenu.SubTrigger>
            <ContextMenu.Portal>
              <ContextMenu.SubContent className="menu">
                <ContextMenuItem
                  icon={<SquareTerminal />}
                  onSelect={() => splitWith(dir, 'terminal')}
                >
                  {t('terminal.menu.terminal')}
                </ContextMenuItem>
                <ContextMenuItem
                  icon={<MessageSquare />}
                  onSelect={() => splitWith(dir, 'session')}
                >
                  {t('terminal.menu.session')}
                </ContextMenuItem>
              </ContextMenu.SubContent>
            </ContextMenu.Portal>
          </ContextMenu.Sub>
        ))}
        <ContextMenuItem icon={<X />} onSelect={onClose}>
          {t('terminal.menu.close')}
        </ContextMenuItem>
      </ContextMenu.Content>
    </ContextMenu.Portal>
  );
}
