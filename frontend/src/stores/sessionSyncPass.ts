// One pass of session sync over the mirror folder: take in what other machines changed, write out
// what changed here, then say which of the kept stamps still name a conversation.
import {
  type ExportAnswer,
  isNumber,
  isText,
  type LocalConversation,
  type MirrorEntry,
  mirrorEntries,
  pick,
  type SyncDeps,
  type SyncResult,
  type SyncState,
} from './sessionSyncState';

export interface SyncPassInput {
  dir: string;
  conversations: LocalConversation[];
  state: SyncState;
  result: SyncResult;
}

export function createSyncPass(
  deps: SyncDeps,
  { dir, conversations, state, result }: SyncPassInput,
) {
  const { backend } = deps;
  const fail = (error: unknown) => result.errors.push(deps.errorText(error));
  const local = new Map(conversations.map((conversation) => [conversation.id, conversation]));
  const written = new Map<string, number>();
  /** Copies this pass made of conversations changed on both sides: local now, and mirrored. */
  const copies = new Set<string>();

  /** Changed here since this machine last exported it: importing over it would mix the two. */
  const changedHere = (id: string) => {
    const stamp = state.exported[id];
    const updated = local.get(id)?.updated;
    return stamp !== undefined && updated !== undefined && updated > stamp;
  };

  /** The local copy goes to the mirror as a new conversation and is taken in here as that. */
  const keepLocalCopy = async (id: string): Promise<void> => {
    const answer = (await backend.exportSession(id, dir, null, true)) as ExportAnswer | null;
    if (!isText(answer?.sessionId) || !isNumber(answer.modified))
      throw new Error(`no copy of ${id} was written`);
    const copy = answer.sessionId;
    copies.add(copy);
    written.set(copy, answer.modified);
    result.exported += 1;
    state.exported[copy] = deps.now();
    if (isText(answer.hash)) state.hash[copy] = answer.hash;
    await backend.importSession(dir, copy, false);
  };

  async function importListed(listing: MirrorEntry[]): Promise<void> {
    for (const entry of listing) {
      const id = entry.session_id;
      if (state.synced[id] === entry.modified) continue;
      const both = changedHere(id);
      try {
        // Adding the other machine's copy to a changed one would interleave the two histories.
        if (both) await keepLocalCopy(id);
        await backend.importSession(dir, id, both);
        state.synced[id] = entry.modified;
        result.imported += 1;
        if (both) result.keptBoth.push(id);
        // The conversation here is now the imported copy: only a change after this pass is ours.
        state.exported[id] = Math.max(state.exported[id] ?? 0, deps.now());
      } catch (error) {
        fail(error);
      }
    }
  }

  async function exportChanged(): Promise<void> {
    for (const conversation of conversations) {
      const stamp = state.exported[conversation.id];
      const changed =
        stamp === undefined || (conversation.updated !== undefined && conversation.updated > stamp);
      if (!changed) continue;
      try {
        const answer = (await backend.exportSession(
          conversation.id,
          dir,
          state.hash[conversation.id] ?? null,
          false,
        )) as ExportAnswer | null;
        state.exported[conversation.id] = conversation.updated ?? deps.now();
        if (isText(answer?.hash)) state.hash[conversation.id] = answer.hash;
        if (answer?.written === true) {
          result.exported += 1;
          if (isNumber(answer.modified)) written.set(conversation.id, answer.modified);
        }
      } catch (error) {
        fail(error);
      }
    }
  }

  async function keptState(listing: MirrorEntry[]): Promise<SyncState> {
    let mirrorIds = new Set(listing.map((entry) => entry.session_id));
    if (result.exported > 0) {
      // Our own files are marked by the time each export answered for its file: a listing taken
      // now could already show another machine's newer file, which must still be imported.
      for (const [id, modified] of written) state.synced[id] = modified;
      try {
        const relisted = mirrorEntries(await backend.listMirror(dir));
        mirrorIds = new Set(relisted.map((entry) => entry.session_id));
      } catch (error) {
        fail(error);
      }
      for (const id of written.keys()) mirrorIds.add(id);
    }
    const localIds = new Set([...local.keys(), ...copies]);
    return {
      exported: pick(state.exported, localIds),
      hash: pick(state.hash, localIds),
      synced: pick(state.synced, mirrorIds),
    };
  }

  return { importListed, exportChanged, keptState };
}
