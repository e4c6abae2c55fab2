import * as ContextMenu from '@radix-ui/react-context-menu';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { i18n } from '../../i18n';
import { runMode } from '../../bridge/runMode';
import { findLeaf, type PaneContent } from '../../core/layoutTree';
import { useLayoutStore } from '../../stores/layout';
import type { LiveTerminal } from '../../terminal/emulator';
import { activateLink, classifyLink, type LinkTarget } from '../LinkMenu/links';
import type { LinkRange } from '../../terminal/links';
import { getTerminal, setProbeRecorder } from '../../terminal/registry';
import { TerminalFindBar } from './TerminalFindBar';
import { TerminalMenu } from './TerminalMenu';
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

  return (
    <div className="terminal-pane">
      <ContextMenu.Root>
        <ContextMenu.Trigger asChild>
          <div className="terminal-pane__host" ref={host} data-find-skip />
        </ContextMenu.Trigger>
        <TerminalMenu
          leafId={leafId}
          content={content}
          live={live}
          onFind={() => setFinding(true)}
          onRename={onRename}
          onClose={onClose}
        />
      </ContextMenu.Root>
      {finding && live && (
        <TerminalFindBar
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
