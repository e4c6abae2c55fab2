import { useEffect, useState, type Dispatch, type RefObject, type SetStateAction } from 'react';
import { usePreferencesStore } from '../../stores/preferences';

/** Takes a text handed to the composer from elsewhere, such as a run to reproduce. */
export function useComposerHandoff(
  acceptsHandoff: boolean | undefined,
  setText: Dispatch<SetStateAction<string>>,
  box: RefObject<HTMLTextAreaElement | null>,
) {
  const handoff = usePreferencesStore((state) => state.composerDraft);
  // A hand-off is taken once, while rendering, and the slot emptied right after.
  const [takenHandoff, setTakenHandoff] = useState<string | null>(null);
  if (acceptsHandoff && handoff !== null && handoff !== takenHandoff) {
    setTakenHandoff(handoff);
    setText((current) => (current.trim() === '' ? handoff : `${current}\n\n${handoff}`));
  }
  useEffect(() => {
    if (takenHandoff === null) return;
    usePreferencesStore.getState().setComposerDraft(null);
    box.current?.focus();
  }, [takenHandoff, box]);
}
