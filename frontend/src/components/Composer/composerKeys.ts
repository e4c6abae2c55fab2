// The keys of a composer's input: picking from its list, sending, taking the command chip apart,
// and recalling the input history.
import type { Dispatch, KeyboardEvent, SetStateAction } from 'react';
import { readHistory } from './composerDraft';
import { recallsHistory } from './composerText';
import type { ListItem } from './useComposerSuggestions';

type Browsing = { index: number; saved: string } | null;

export function composerKeyHandler(input: {
  items: ListItem[] | null;
  selected: number;
  setSelected: Dispatch<SetStateAction<number>>;
  setDismissed: (dismissed: boolean) => void;
  send: () => Promise<void>;
  chip: string | null;
  text: string;
  setText: (text: string) => void;
  setChip: (chip: string | null) => void;
  browsing: Browsing;
  setBrowsing: (browsing: Browsing) => void;
}) {
  const { items, selected, setSelected, setDismissed, send, chip, text, setText, setChip } = input;
  const { browsing, setBrowsing } = input;
  return (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.nativeEvent.isComposing) return;
    const element = event.currentTarget;
    if (items && items.length > 0) {
      if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
        event.preventDefault();
        const step = event.key === 'ArrowDown' ? 1 : items.length - 1;
        setSelected((at) => (at + step) % items.length);
        return;
      }
      if (event.key === 'Enter' || event.key === 'Tab') {
        event.preventDefault();
        items[Math.min(selected, items.length - 1)]!.pick();
        setSelected(0);
        return;
      }
      if (event.key === 'Escape') {
        event.preventDefault();
        event.stopPropagation();
        setDismissed(true);
        return;
      }
    }
    if (event.key === 'Enter' && !event.shiftKey) {
      event.preventDefault();
      void send();
      return;
    }
    if (event.key === 'Backspace' && chip !== null && text === '') {
      event.preventDefault();
      setText(`/${chip}`);
      setChip(null);
      return;
    }
    if (
      event.key === 'ArrowUp' &&
      chip === null &&
      recallsHistory(element.selectionStart, element.selectionEnd, browsing !== null)
    ) {
      const history = readHistory();
      const index = (browsing?.index ?? history.length) - 1;
      if (index < 0) return;
      event.preventDefault();
      setBrowsing({ index, saved: browsing?.saved ?? text });
      setText(history[index]!);
      return;
    }
    if (event.key === 'ArrowDown' && browsing !== null) {
      event.preventDefault();
      const history = readHistory();
      const index = browsing.index + 1;
      if (index >= history.length) {
        setText(browsing.saved);
        setBrowsing(null);
      } else {
        setBrowsing({ ...browsing, index });
        setText(history[index]!);
      }
    }
  };
}
