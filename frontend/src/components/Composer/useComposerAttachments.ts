// The files of a composer: pasted, attached with the file dialog, or dragged onto the window from
// another program, each copied into the draft's folder.
import { useEffect, useRef, useState, type ClipboardEvent, type RefObject } from 'react';
import { useTranslation } from 'react-i18next';
import {
  addBinaryToWorkspace,
  addFilesToWorkspace,
  addPathsToWorkspace,
  addTextToWorkspace,
  discardWorkspaceFile,
  logDebug,
} from '../../bridge/commands';
import { errorText } from '../../bridge/channel';
import { runMode, shellBridge } from '../../bridge/runMode';
import { useSessionStore } from '../../stores/session';
import { showErrorToast } from '../../stores/toasts';
import { addedAttachments, leftOutPicks } from './addedFiles';
import type { Attachment } from './composerDraft';
import { pastedExtension, pasteBecomesFile } from './composerText';

/** What the window reports while files from another program are dragged over it. */
interface FileDrag {
  type: 'enter' | 'over' | 'leave' | 'drop';
  paths?: string[];
  position?: { x: number; y: number };
}

function base64(bytes: ArrayBuffer): string {
  let binary = '';
  const view = new Uint8Array(bytes);
  for (let at = 0; at < view.length; at += 0x8000)
    binary += String.fromCharCode(...view.subarray(at, at + 0x8000));
  return btoa(binary);
}

export function useComposerAttachments(
  props: { draftKey: string; onSend?: unknown; acceptsHandoff?: boolean },
  initial: { attachments: Attachment[] },
  frameElement: RefObject<HTMLDivElement | null>,
  canAttach: boolean,
  disabled: boolean,
) {
  const { t } = useTranslation('session');
  const { draftKey } = props;
  const [attachments, setAttachments] = useState<Attachment[]>(initial.attachments);
  const [dragOver, setDragOver] = useState(false);

  const addAttachments = (added: Attachment[]) =>
    setAttachments((all) => [
      ...all,
      ...added.filter((file) => !all.some((item) => item.name === file.name)),
    ]);

  // Picks that are no file to add are said, so that a dropped folder does not vanish unseen.
  const takeAdded = (answer: unknown) => {
    addAttachments(addedAttachments(answer));
    const leftOut = leftOutPicks(answer);
    if (leftOut.length > 0)
      showErrorToast(t('composer.error.leftOut', { picks: leftOut.join(', ') }));
  };

  // Files land in the draft's own folder, which a draft gets before its first file.
  const ensureFolder = () => useSessionStore.getState().ensureDraftWorkspace(draftKey);

  const onPaste = async (event: ClipboardEvent<HTMLTextAreaElement>) => {
    if (!props.onSend || !runMode.desktopApp) return;
    const pastedFiles = [...event.clipboardData.files];
    const pastedText = event.clipboardData.getData('text/plain');
    if (pastedFiles.length === 0 && !pasteBecomesFile(pastedText)) return;
    event.preventDefault();
    try {
      await ensureFolder();
      if (pastedFiles.length > 0) {
        const names: string[] = [];
        for (const file of pastedFiles) {
          const name = file.name || `pasted.${pastedExtension(file.type)}`;
          names.push(String(await addBinaryToWorkspace(name, base64(await file.arrayBuffer()))));
        }
        addAttachments(names.map((name) => ({ name, ours: true })));
      } else {
        const name = String(await addTextToWorkspace('pasted.txt', pastedText));
        addAttachments([{ name, ours: true }]);
      }
    } catch (error) {
      showErrorToast(t('composer.error.paste', { message: errorText(error) }));
    }
  };

  const attach = async () => {
    try {
      await ensureFolder();
      takeAdded(await addFilesToWorkspace());
    } catch (error) {
      showErrorToast(t('composer.error.addFiles', { message: errorText(error) }));
    }
  };

  // Files dragged onto the window from another program: the composer of the pane under the
  // pointer takes them, or the focused pane's when they fall outside every conversation.
  const takesDrop = (position: FileDrag['position']) => {
    if (!canAttach || disabled) return false;
    const pane = frameElement.current?.closest('.conversation-pane');
    const under = position
      ? document.elementFromPoint(position.x, position.y)?.closest('.conversation-pane')
      : null;
    return under ? under === pane : props.acceptsHandoff === true;
  };
  const dropFiles = async (paths: string[]) => {
    try {
      await ensureFolder();
      takeAdded(await addPathsToWorkspace(paths));
    } catch (error) {
      showErrorToast(t('composer.error.addFiles', { message: errorText(error) }));
    }
  };
  // The window's drag events reach the handlers of the latest render.
  const dragHandlers = useRef({ takesDrop, dropFiles });
  useEffect(() => {
    dragHandlers.current = { takesDrop, dropFiles };
  });
  useEffect(() => {
    const bridge = shellBridge();
    if (!bridge || !runMode.desktopApp) return;
    let position: FileDrag['position'];
    try {
      return bridge.listen('window:file-drag', (payload) => {
        const drag = (payload ?? {}) as FileDrag;
        position = drag.position ?? position;
        if (drag.type === 'leave') setDragOver(false);
        else if (drag.type === 'enter' || drag.type === 'over')
          setDragOver(dragHandlers.current.takesDrop(position));
        else if (drag.type === 'drop') {
          setDragOver(false);
          const paths = (drag.paths ?? []).filter((path) => typeof path === 'string');
          if (paths.length > 0 && dragHandlers.current.takesDrop(position))
            void dragHandlers.current.dropFiles(paths);
        }
      });
    } catch (error) {
      void logDebug(`composer drag-drop unavailable: ${errorText(error)}`);
    }
  }, []);

  const removeAttachment = (file: Attachment) => {
    setAttachments((all) => all.filter((item) => item.name !== file.name));
    if (file.ours) discardWorkspaceFile(file.name).catch(() => undefined);
  };

  return { attachments, setAttachments, dragOver, onPaste, attach, removeAttachment };
}
