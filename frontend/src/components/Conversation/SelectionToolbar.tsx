// A small toolbar over text selected inside one answer: quote it into the composer, ask for an
// explanation, save it to memory, or copy it.
import { BookmarkPlus, Copy, MessageSquareQuote, Sparkles } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { errorText } from '../../bridge/channel';
import { appendMemory } from '../../bridge/commands';
import { runMode } from '../../bridge/runMode';
import { copyText } from '../../bridge/shell';
import { usePreferencesStore } from '../../stores/preferences';
import { useSessionStore } from '../../stores/session';
import { showErrorToast, showSuccessToast } from '../../stores/toasts';
import { quoted } from '../Composer/composerText';
import { paintedRangeBox } from '../../ui/paintedBox/paintedBox';
import { memoryTarget } from './memoryTarget';
import './SelectionToolbar.css';

const TEXT_LIMIT = 4000;
const TOP_MARGIN = 8;

interface Shown {
  text: string;
  left: number;
  top: number;
}

/** The selected text when both ends lie in the same answer inside `scope`. */
function selectionInOneAnswer(scope: HTMLElement): { text: string; rect: DOMRect } | null {
  const selection = document.getSelection();
  if (!selection || selection.isCollapsed || selection.rangeCount === 0) return null;
  const answerOf = (node: Node | null) =>
    (node instanceof Element ? node : node?.parentElement)?.closest('[data-agent-message]') ?? null;
  const start = answerOf(selection.anchorNode);
  if (!start || start !== answerOf(selection.focusNode) || !scope.contains(start)) return null;
  const text = selection.toString().trim();
  if (!text) return null;
  return { text: text.slice(0, TEXT_LIMIT), rect: paintedRangeBox(selection.getRangeAt(0)) };
}

/** Appends the text to the project's memory (else the global one) and says where it went. */
async function saveToMemory(
  text: string,
  folder: string | null,
  texts: { project: (name: string) => string; global: string },
): Promise<void> {
  const target = memoryTarget(folder, useSessionStore.getState().projects);
  try {
    await appendMemory(target.scope, target.directory, text);
    showSuccessToast(target.scope === 'project' ? texts.project(target.name) : texts.global);
  } catch (error) {
    showErrorToast(errorText(error));
  }
}

export function SelectionToolbar({
  scope,
  folder = null,
}: {
  scope: HTMLElement | null;
  /** The conversation's folder, whose project's memory "Save to memory" writes to. */
  folder?: string | null;
}) {
  const { t } = useTranslation('session');
  const [shown, setShown] = useState<Shown | null>(null);
  const dismissed = useRef<string | null>(null);
  const bar = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!scope) return;
    const check = () => {
      const found = selectionInOneAnswer(scope);
      if (!found || found.text === dismissed.current) {
        if (!found) dismissed.current = null;
        setShown(null);
        return;
      }
      setShown({
        text: found.text,
        left: found.rect.left + found.rect.width / 2,
        top: Math.max(TOP_MARGIN, found.rect.top - 8),
      });
    };
    const later = () => setTimeout(check, 0);
    const pressOutside = (event: PointerEvent) => {
      if (bar.current?.contains(event.target as Node)) return;
      setShown((current) => {
        if (current) dismissed.current = current.text;
        return null;
      });
    };
    document.addEventListener('pointerup', later);
    document.addEventListener('keyup', later);
    document.addEventListener('pointerdown', pressOutside, true);
    return () => {
      document.removeEventListener('pointerup', later);
      document.removeEventListener('keyup', later);
      document.removeEventListener('pointerdown', pressOutside, true);
    };
  }, [scope]);

  if (!shown) return null;
  const done = () => {
    document.getSelection()?.removeAllRanges();
    setShown(null);
  };
  const handOff = (text: string) => {
    usePreferencesStore.getState().setComposerDraft(text);
    done();
  };
  return (
    <div
      ref={bar}
      className="selection-toolbar"
      role="toolbar"
      style={{ left: shown.left, top: shown.top }}
      data-find-skip
    >
      <button type="button" onClick={() => handOff(quoted(shown.text))}>
        <MessageSquareQuote />
        {t('selection.quote')}
      </button>
      <button
        type="button"
        onClick={() => handOff(`${quoted(shown.text)}\n\n${t('selection.explainPrompt')}`)}
      >
        <Sparkles />
        {t('selection.explain')}
      </button>
      {runMode.desktopApp && (
        <button
          type="button"
          onClick={() => {
            const text = shown.text;
            done();
            void saveToMemory(text, folder, {
              project: (name) => t('selection.savedProject', { name }),
              global: t('selection.savedGlobal'),
            });
          }}
        >
          <BookmarkPlus />
          {t('selection.remember')}
        </button>
      )}
      <button
        type="button"
        onClick={() => {
          const text = shown.text;
          done();
          copyText(text).catch(() => showErrorToast(t('message.copyFailed')));
        }}
      >
        <Copy />
        {t('message.copy')}
      </button>
    </div>
  );
}
