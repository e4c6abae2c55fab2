// The live view of one conversation in a pane: the thread, the running-turn status, the card for
// a question or permission, and the composer, wired to the session and layout stores.
import { ArrowDown } from 'lucide-react';
import { useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { usePreferencesStore } from '../../stores/preferences';
import { useSessionStore } from '../../stores/session';
import { ConversationFindBar } from '../FindBar/ConversationFindBar';
import { SelectionToolbar } from '../Conversation/SelectionToolbar';
import { TurnNavigator } from '../Conversation/TurnNavigator';
import { evaluatePrompt, shownPanel } from './paneModel';
import { PaneComposer } from './PaneComposer';
import { PaneNotices } from './PaneNotices';
import { PaneSidePanel, useWideWindow } from './PaneSidePanel';
import { PaneThreadColumn } from './PaneThreadColumn';
import { useFindRequest } from './useFindRequest';
import { usePaneConversation } from './usePaneConversation';
import { usePaneKeys } from './usePaneKeys';
import { usePaneScroll } from './usePaneScroll';
import { usePaneTurns } from './usePaneTurns';
import { usePendingInteraction } from './usePendingInteraction';
import { useThreadHandlers, type SubagentFocus } from './useThreadHandlers';
import { useToolNotebooks } from './useToolNotebooks';
import './ConversationPane.css';

let generations = 0;
const nextGeneration = () => ++generations;

export interface ConversationPaneProps {
  sessionId: string | null;
  leafId: string;
  focused: boolean;
  solo?: boolean;
  visible?: boolean;
  /** The pane's own zoom, times the content font size. */
  zoom?: number;
  /** A new number opens the find bar, as the pane menu's find does. */
  findRequest?: number;
}

export function ConversationPane({
  sessionId,
  leafId,
  focused,
  solo = true,
  visible = true,
  zoom: paneZoom = 1,
  findRequest = 0,
}: ConversationPaneProps) {
  const { t } = useTranslation('session');
  const pane = usePaneConversation(sessionId, leafId, focused);
  const fontSize = usePreferencesStore((state) => state.contentFontSize);
  const [subagentFocus, setSubagentFocus] = useState<SubagentFocus | null>(null);
  const [finding, setFinding] = useFindRequest(findRequest);
  const store = useSessionStore.getState;

  const interaction = usePendingInteraction(pane.shown);

  // A new number whenever the shown content changes, for the find bar to search again.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const generation = useMemo(() => nextGeneration(), [pane.blocks, interaction]);

  const { attach, scrollElement, atLatest, following, onScroll, toLatest } = usePaneScroll(
    pane.key,
    pane.blocks,
    interaction,
  );
  const { send, runShell, runCommand, interrupt } = usePaneTurns({
    sessionId,
    shown: pane.shown,
    draftKey: pane.draftKey,
    leafId,
    focused,
    followingRef: following,
    setSendingDraft: pane.setSendingDraft,
  });
  usePaneKeys(focused, visible, pane.running, interrupt, setFinding);

  const handlers = useThreadHandlers(pane.shown, pane.key, setSubagentFocus);

  useToolNotebooks(visible, pane.blocks, pane.key);

  const wide = useWideWindow();
  const docked = solo && wide;
  const sidePanel = shownPanel(pane.panel);
  const panelReplaces = sidePanel !== null && !docked;

  const emptyDraft = pane.connected && pane.blocks.length === 0 && !pane.shown && !pane.readOnly;
  const loading =
    pane.connected &&
    pane.shown !== null &&
    pane.thread !== undefined &&
    !pane.thread.loaded &&
    pane.blocks.length === 0;

  return (
    <div
      className="conversation-pane"
      style={{ '--content-zoom': (paneZoom * fontSize) / 13.5 } as React.CSSProperties}
      data-empty={emptyDraft || undefined}
      data-panel-replaces={panelReplaces || undefined}
    >
      <div className="conversation-pane__main" hidden={panelReplaces}>
        <div className="conversation-pane__body">
          <div
            ref={attach}
            className="conversation-pane__scroll"
            onScroll={onScroll}
            data-conversation-scroll
          >
            <div className="conversation-pane__column">
              <PaneNotices
                connected={pane.connected}
                connecting={pane.connecting}
                focused={focused}
                firstStart={pane.firstStart}
                error={pane.error}
                serverUrl={pane.serverUrl}
                onConnect={() => void store().connect()}
              />
              <PaneThreadColumn
                conversationKey={pane.key}
                shown={pane.shown}
                blocks={pane.blocks}
                folder={pane.folder}
                handlers={pane.readOnly ? {} : handlers}
                emptyDraft={emptyDraft}
                loading={loading}
                busy={pane.busy}
                waiting={interaction !== null}
                starting={pane.sending && !pane.shown}
                onPick={(prompt) => void send(prompt)}
              />
            </div>
          </div>
          {!atLatest && (
            <button type="button" className="conversation-pane__latest" onClick={toLatest}>
              <ArrowDown />
              {t('live.latest')}
            </button>
          )}
          <TurnNavigator blocks={pane.blocks} scroller={scrollElement} />
          {!pane.readOnly && <SelectionToolbar scope={scrollElement} folder={pane.folder} />}
          {finding && (
            <ConversationFindBar
              scope={scrollElement}
              generation={generation}
              onClose={() => setFinding(false)}
            />
          )}
        </div>
        <PaneComposer
          conversationKey={pane.key}
          draftKey={pane.draftKey}
          shown={pane.shown}
          folder={pane.folder}
          focused={focused}
          connected={pane.connected}
          connecting={pane.connecting}
          busy={pane.busy}
          running={pane.running}
          readOnly={pane.readOnly}
          chat={pane.chat}
          interaction={interaction}
          send={send}
          runShell={runShell}
          runCommand={runCommand}
          interrupt={interrupt}
        />
      </div>
      <PaneSidePanel
        panel={pane.panel}
        conversationKey={pane.key}
        sessionId={pane.shown}
        directory={pane.folder}
        blocks={pane.blocks}
        docked={docked}
        subagentFocus={subagentFocus}
        onEvaluate={(code) => void send(evaluatePrompt(code))}
      />
    </div>
  );
}
