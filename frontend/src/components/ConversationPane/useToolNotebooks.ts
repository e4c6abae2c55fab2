import { useEffect, useRef } from 'react';
import { useSessionStore } from '../../stores/session';
import type { ViewBlock } from '../Conversation/threadModel';
import { jupyterNotebook } from './paneModel';

/** A notebook a Jupyter tool made opens beside the conversation once, when the pane shows. */
export function useToolNotebooks(visible: boolean, blocks: readonly ViewBlock[], key: string) {
  const store = useSessionStore.getState;
  const openedNotebooks = useRef(new Set<string>());
  useEffect(() => {
    if (!visible) return;
    const notebook = jupyterNotebook(blocks, openedNotebooks.current);
    if (!notebook) return;
    openedNotebooks.current.add(notebook.path);
    store().openArtifact(notebook, key);
  }, [visible, blocks, key, store]);
}
