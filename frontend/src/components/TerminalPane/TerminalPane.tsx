import * as ContextMenu from '@radix-ui/react-context-menu';
import { ContextMenuItem } from '../Menu/ContextMenuItem';
import {
  ArrowDown,
  ArrowUp,
  CaseSensitive,
  ClipboardCopy,
  ClipboardPaste,
  Columns2,
  Eraser,
  FolderOpen,
  History,
  MessageSquare,
  Pencil,
  Regex,
  Rows2,
  Search,
  SquareTerminal,
  TextSelect,
  X,
} from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { i18n } from '../../i18n';
import { revealPath } from '../../bridge/commands';
import { runMode } from '../../bridge/runMode';
import { copyText, readClipboardText } from '../../bridge/shell';
import { findLeaf, type PaneContent } from '../../core/layoutTree';
import { useLayoutStore } from '../../stores/layout';
import { useSessionStore } from '../../stores/session';
import type { LiveTerminal } from '../../terminal/emulator';
import { activateLink, classifyLink, type LinkTarget } from '../LinkMenu/links';
import type { LinkRange } from '../../terminal/links';
import { getTerminal, setProbeRecorder } from '../../terminal/registry';
import { counterOf, isNoMatchFailure, searchable } from '../../terminal/search';
import { splitBesideTerminal } from '../../terminal/split';
import { resumeCommand } from '../../terminal/startup';
import { IconButton } from '../IconButton/IconButton';
import '../Menu/Menu.css';
import './TerminalPane.css';

type TerminalContent = Extract<PaneContent, { kind: 'terminal' }>;

setProbeRecorder((id, row) => useLayoutStore.getState().recordTerminal(id, row));

/** The pane's content in whichever screen holds it now. */
function currentContent(leafId: string): TerminalContent | null {
  for (const group of useLayoutStore.getState().groups) {
    const content = findLeaf(group.tree, leafId)?.content;
    if (content?.kind === 'terminal') return content;
  }
  return null;
}

const agentLabel = (kind: 'claude' | 'codex') => (kind === 'claude' ? 'Claude Code' : 'Codex');

interface PaneActions {
  openFind(): void;
}

// A terminal outlives the component that made it: its find key reaches whichever pane component
// shows it now.
const mountedPanes = new Map<string, PaneActions>();

export function TerminalPane({
  leafId,
  content,
  onRename,
  onClose,
}: {
  leafId: string;
  content: TerminalContent;
  onRename: () => void;
  onClose: () => void;
}) {
  const { t } = useTranslation('session');
  const host = useRef<HTMLDivElement>(null);
  const [live, setLive] = useState<LiveTerminal | null>(null);
  const [finding, setFinding] = useState(false);
  const openedWith = useRef(content);

  useEffect(() => {
    mountedPanes.set(leafId, {
      openFind: () => setFinding(true),
    });
    return () => void mountedPanes.delete(leafId);
  }, [leafId]);

  useEffect(() => {
    if (!runMode.desktopApp) return;
    let mounted = true;
    const attach = (entry: LiveTerminal) => {
      if (!mounted || !host.current) return;
      host.current.append(entry.container);
      entry.fit();
      entry.focus();
      setLive(entry);
    };
    const existing = getTerminal(leafId) as LiveTerminal | undefined;
    if (existing) attach(existing);
    else {
      const targets = new Map<string, LinkTarget>();
      const key = (link: LinkRange, cwd: string | null) => `${cwd ?? ''}\n${link.text}`;
      void import('../../terminal/emulator')
        .then(({ createTerminal }) =>
          createTerminal(leafId, openedWith.current, {
            exitedText: i18n.t('session:terminal.exited'),
            cwd: () => currentContent(leafId)?.cwd ?? openedWith.current.cwd ?? null,
            openFind: () => mountedPanes.get(leafId)?.openFind(),
            resolveLink: async (link, cwd) => {
              const target = await classifyLink(link.text, { cwd }).catch(() => null);
              if (target) targets.set(key(link, cwd), target);
              return target !== null;
            },
            activateLink: (link, event, cwd) => {
              const target = targets.get(key(link, cwd));
              if (target) activateLink(target, event);
            },
          }),
        )
        .then(attach, () => undefined);
    }
    return () => {
      mounted = false;
      const entry = getTerminal(leafId);
      entry?.container.remove();
    };
  }, [leafId]);

  if (!runMode.desktopApp) {
    return <p className="terminal-pane__notice">{t('terminal.needsDesktop')}</p>;
  }

  const type = (text: string) => live?.type(text);
  const resume = content.agent && !content.agent.running ? resumeCommand(content.agent) : null;
  const splitWith = (dir: 'row' | 'col', what: 'terminal' | 'session') =>
    splitBesideTerminal(
      {
        layout: useLayoutStore.getState(),
        aimDraft: useSessionStore.getState().aimDraft,
        workspace: useSessionStore.getState().workspace,
      },
      leafId,
      content.cwd,
      dir,
      what,
    );

  return (
    <div className="terminal-pane">
      <ContextMenu.Root>
        <ContextMenu.Trigger asChild>
          <div className="terminal-pane__host" ref={host} data-find-skip />
        </ContextMenu.Trigger>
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
            <ContextMenuItem icon={<Search />} onSelect={() => setFinding(true)}>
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
      </ContextMenu.Root>
      {finding && live && (
        <FindBar
          live={live}
          onClose={() => {
            setFinding(false);
            live.focus();
          }}
        />
      )}
    </div>
  );
}

function FindBar({ live, onClose }: { live: LiveTerminal; onClose: () => void }) {
  const { t } = useTranslation('session');
  const [query, setQuery] = useState('');
  const [caseSensitive, setCaseSensitive] = useState(false);
  const [regex, setRegex] = useState(false);
  const [result, setResult] = useState({ index: -1, count: 0 });
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => {
    field.current?.focus();
    const subscription = live.search.onDidChangeResults(({ resultIndex, resultCount }) =>
      setResult({ index: resultIndex, count: resultCount }),
    );
    return () => {
      subscription.dispose();
      live.search.clearDecorations();
    };
  }, [live]);

  const run = (
    direction: 'next' | 'previous',
    incremental: boolean,
    search = { query, caseSensitive, regex },
  ) => {
    if (!searchable(search.query)) {
      live.search.clearDecorations();
      setResult({ index: -1, count: 0 });
      return;
    }
    const options = live.searchOptions({
      caseSensitive: search.caseSensitive,
      regex: search.regex,
      incremental,
    });
    try {
      if (direction === 'next') live.search.findNext(search.query, options);
      else live.search.findPrevious(search.query, options);
    } catch (error) {
      if (!isNoMatchFailure(error)) throw error;
      setResult({ index: -1, count: 0 });
    }
  };
  // Searching is incremental: every change of the query or a toggle searches again.
  const change = (next: Partial<{ query: string; caseSensitive: boolean; regex: boolean }>) => {
    const search = { query, caseSensitive, regex, ...next };
    if (next.query !== undefined) setQuery(next.query);
    if (next.caseSensitive !== undefined) setCaseSensitive(next.caseSensitive);
    if (next.regex !== undefined) setRegex(next.regex);
    run('next', true, search);
  };

  const counter = counterOf(query, result.index, result.count);
  return (
    <div
      className="terminal-find"
      role="search"
      onKeyDown={(event) => {
        event.stopPropagation();
        if (event.key === 'Escape') onClose();
        else if (event.key === 'Enter') run(event.shiftKey ? 'previous' : 'next', false);
      }}
    >
      <input
        ref={field}
        className="terminal-find__field"
        aria-label={t('terminal.find.field')}
        placeholder={t('terminal.find.field')}
        value={query}
        onChange={(event) => change({ query: event.target.value })}
      />
      <span className="terminal-find__counter" aria-live="polite">
        {counter.kind === 'at'
          ? `${counter.n}/${counter.of}`
          : counter.kind === 'empty'
            ? t('terminal.find.noResults')
            : ''}
      </span>
      <IconButton
        size="sm"
        label={t('terminal.find.matchCase')}
        icon={<CaseSensitive />}
        pressed={caseSensitive}
        onClick={() => change({ caseSensitive: !caseSensitive })}
      />
      <IconButton
        size="sm"
        label={t('terminal.find.regex')}
        icon={<Regex />}
        pressed={regex}
        onClick={() => change({ regex: !regex })}
      />
      <IconButton
        size="sm"
        label={t('terminal.find.previous')}
        icon={<ArrowUp />}
        onClick={() => run('previous', false)}
      />
      <IconButton
        size="sm"
        label={t('terminal.find.next')}
        icon={<ArrowDown />}
        onClick={() => run('next', false)}
      />
      <IconButton size="sm" label={t('terminal.find.close')} icon={<X />} onClick={onClose} />
    </div>
  );
}
