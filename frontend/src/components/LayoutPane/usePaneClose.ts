import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { LeafNode } from '../../core/layoutTree';
import { paneLosesText } from '../../hooks/unsavedText';
import { confirmAction } from '../../stores/confirm';
import { useLayoutStore } from '../../stores/layout';
import { isTerminalUsed } from '../../terminal/registry';
import { paneHasDraft } from '../../screens/ScreenView/screenClosing';
import { registerPaneCloser } from './paneClosers';

/** Closing a pane, and whether a used terminal's close waits for the user to confirm it. */
export function usePaneClose(leaf: LeafNode, terminal: boolean, conversation: boolean) {
  const { t } = useTranslation('session');
  const layout = useLayoutStore.getState;
  const [confirmingClose, setConfirmingClose] = useState(false);
  // A terminal that was typed into may run something, a draft or unsaved text would be lost:
  // closing asks first.
  const close = () => {
    const texts =
      conversation && paneHasDraft(leaf)
        ? 'screens.paneClose'
        : paneLosesText(leaf.id)
          ? 'screens.paneUnsaved'
          : null;
    if (terminal && isTerminalUsed(leaf.id)) setConfirmingClose(true);
    else if (texts)
      void confirmAction({
        title: t(`${texts}.title`),
        body: t(`${texts}.body`),
        confirmLabel: t(`${texts}.confirm`),
        tone: 'danger',
      }).then((confirmed) => confirmed && layout().closePane(leaf.id));
    else layout().closePane(leaf.id);
  };
  const latestClose = useRef(close);
  useEffect(() => {
    latestClose.current = close;
  });
  useEffect(() => registerPaneCloser(leaf.id, () => latestClose.current()), [leaf.id]);
  return { close, confirmingClose, setConfirmingClose };
}
