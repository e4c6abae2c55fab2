// The finished conversations the user has not looked at yet, kept across restarts.
import { create } from 'zustand';
import { cleanFinished, readFinished } from '../core/inbox';
import { pageStorage, readKey, STORAGE_KEYS, writeKey } from '../core/storageKeys';

interface InboxState {
  finished: string[];
  addFinished: (ids: string[]) => void;
  markRead: (ids: string[]) => void;
  clearFinished: () => void;
}

export const useInboxStore = create<InboxState>()((set, get) => {
  const store = (list: string[]) => {
    const finished = cleanFinished(list);
    writeKey(pageStorage(), STORAGE_KEYS.inboxFinished, JSON.stringify(finished));
    set({ finished });
  };
  return {
    finished: readFinished(readKey(pageStorage(), STORAGE_KEYS.inboxFinished)),
    addFinished: (ids) => {
      if (ids.length > 0) store([...ids, ...get().finished]);
    },
    markRead: (ids) => {
      const finished = get().finished;
      if (!ids.some((id) => finished.includes(id))) return;
      store(finished.filter((id) => !ids.includes(id)));
    },
    clearFinished: () => {
      if (get().finished.length > 0) store([]);
    },
  };
});
