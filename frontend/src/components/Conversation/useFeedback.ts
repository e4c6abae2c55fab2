import { useState } from 'react';
import { ANSWER_FEEDBACK_PREFIX, pageStorage, readKey, writeKey } from '../../core/storageKeys';

type Feedback = 'up' | 'down' | null;

export function useFeedback(
  messageID: string | undefined,
): [Feedback, (choice: 'up' | 'down') => void] {
  const key = ANSWER_FEEDBACK_PREFIX + (messageID ?? '');
  const [value, setValue] = useState<Feedback>(() => {
    const stored = messageID ? readKey(pageStorage(), key) : null;
    return stored === 'up' || stored === 'down' ? stored : null;
  });
  const choose = (choice: 'up' | 'down') => {
    if (value === choice) {
      try {
        window.localStorage.removeItem(key);
      } catch {
        // Storage refused: the choice lasts for this view only.
      }
      setValue(null);
    } else {
      writeKey(pageStorage(), key, choice);
      setValue(choice);
    }
  };
  return [value, choose];
}
