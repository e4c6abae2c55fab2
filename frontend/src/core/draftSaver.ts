// The editing workflow of one previewed file: the draft, saving by hand or 600 ms after the last
// change, and the check for writes by something else every 2 s while autosave is on.

export const AUTOSAVE_MS = 600;
export const DISK_POLL_MS = 2000;

export interface DraftState {
  /** The file's text as last loaded or saved; null until known. */
  text: string | null;
  lastSaved: string | null;
  draft: string | null;
  saving: boolean;
  changedOnDisk: boolean;
  error: string | null;
  /** Why the saved text got no version: the file is written, its history is not. */
  unrecorded: string | null;
}

export interface DraftDeps {
  write(text: string): Promise<void>;
  /** Records the saved text as a version; answers why it could not, or null. */
  record(text: string): Promise<string | null>;
  /** The file's current text on disk, or null when it is not text. */
  read(): Promise<string | null>;
}

/**
 * Where a draft waits while its editor is gone: changing screen unmounts the editor, and the
 * user's unsaved text must be there when the file is opened again.
 */
export interface DraftKeeper {
  take(): string | null;
  keep(draft: string): void;
  drop(): void;
}

const initial: DraftState = {
  text: null,
  lastSaved: null,
  draft: null,
  saving: false,
  changedOnDisk: false,
  error: null,
  unrecorded: null,
};

export class DraftSaver {
  private state: DraftState = initial;
  private listeners = new Set<() => void>();
  private autosaveTimer: ReturnType<typeof setTimeout> | undefined;
  private pollTimer: ReturnType<typeof setInterval> | undefined;
  /** The text a running save is writing. */
  private writing: string | null = null;
  /** Counts saves begun, so a disk read that overlapped one is not taken for an outside write. */
  private saves = 0;
  private disposed = false;
  /** Those waiting for the save under way to end. */
  private readonly saveEnded: (() => void)[] = [];
  /** Set by a failed save; only the next change tries again, so a broken disk is not hammered. */
  private failed = false;

  /** Whether a kept draft was looked for: only the first load brings one back. */
  private restored = false;

  constructor(
    private readonly deps: DraftDeps,
    readonly autosave: boolean,
    private readonly keeper?: DraftKeeper,
  ) {}

  getState = (): DraftState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(patch: Partial<DraftState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of this.listeners) listener();
  }

  /** The file's text arrived; with autosave the draft starts from it. */
  loaded(text: string): void {
    this.set({
      text,
      lastSaved: text,
      changedOnDisk: false,
      ...(this.autosave ? { draft: text } : {}),
    });
    if (this.autosave) this.startPolling();
    if (this.restored) return;
    this.restored = true;
    const kept = this.keeper?.take() ?? null;
    // Written only once the user saves or types again: the file may have changed meanwhile.
    if (kept !== null && kept !== text) {
      this.failed = true;
      this.set({ draft: kept });
    }
  }

  startEditing(): void {
    if (this.state.draft === null) this.set({ draft: this.state.text ?? '' });
  }

  /** Ends editing by hand without saving. */
  stopEditing(): void {
    this.clearAutosave();
    this.keeper?.drop();
    this.set({ draft: null });
  }

  edit(draft: string): void {
    if (this.state.draft === null && !this.autosave) return;
    this.failed = false;
    this.set({ draft });
    if (this.autosave) this.armAutosave();
  }

  private armAutosave(): void {
    this.clearAutosave();
    this.autosaveTimer = setTimeout(() => {
      this.autosaveTimer = undefined;
      const { draft, text, changedOnDisk, saving } = this.state;
      if (draft !== null && draft !== text && !changedOnDisk && !saving) void this.save();
    }, AUTOSAVE_MS);
  }

  private clearAutosave(): void {
    if (this.autosaveTimer !== undefined) clearTimeout(this.autosaveTimer);
    this.autosaveTimer = undefined;
  }

  async save(): Promise<void> {
    const snapshot = this.state.draft;
    if (snapshot === null || this.state.saving) return;
    this.writing = snapshot;
    this.saves += 1;
    this.set({ saving: true, error: null });
    try {
      await this.deps.write(snapshot);
      // Only what was written counts as saved: typing during the write stays a draft.
      const typedMeanwhile = this.state.draft !== snapshot;
      this.set({
        text: snapshot,
        lastSaved: snapshot,
        ...(!this.autosave && !typedMeanwhile ? { draft: null } : {}),
      });
      if (this.disposed && !typedMeanwhile) this.keeper?.drop();
      await this.recordVersion(snapshot);
      this.failed = false;
    } catch (error) {
      this.failed = true;
      this.set({ error: errorMessage(error) });
    } finally {
      this.writing = null;
      this.endSaving();
    }
    const { draft, text } = this.state;
    if (!this.autosave || this.failed || draft === null || draft === text) return;
    // Typed during the write: a disposed editor has no later moment to save it.
    if (this.disposed) await this.save();
    else this.armAutosave();
  }

  private async recordVersion(text: string): Promise<void> {
    const reason = await this.deps.record(text).catch(errorMessage);
    this.set({ unrecorded: reason });
  }

  /** Records the last saved text again, once the cause of its refusal may be gone. */
  async retryRecord(): Promise<void> {
    const { lastSaved } = this.state;
    if (lastSaved === null || this.state.saving) return;
    this.set({ saving: true });
    try {
      await this.recordVersion(lastSaved);
    } finally {
      this.endSaving();
    }
  }

  /** Ends a write or a record, and wakes whoever waits for no save to be under way. */
  private endSaving(): void {
    this.set({ saving: false });
    for (const settled of this.saveEnded.splice(0)) settled();
  }

  /**
   * Writes at once a change still waiting for its autosave, and settles once no save is under way:
   * the window waits for it before it closes.
   */
  async flush(): Promise<void> {
    if (!this.autosave) return;
    this.clearAutosave();
    while (this.state.saving) await new Promise<void>((settled) => this.saveEnded.push(settled));
    if (this.hasUnsavedText() && !this.wouldLoseText()) await this.save();
  }

  /** True while the draft holds text that no save has written. */
  hasUnsavedText(): boolean {
    const { draft, text } = this.state;
    return draft !== null && draft !== text;
  }

  /** Unsaved text that closing would lose: autosave cannot write it. */
  wouldLoseText(): boolean {
    return this.hasUnsavedText() && (!this.autosave || this.failed || this.state.changedOnDisk);
  }

  private startPolling(): void {
    if (this.pollTimer !== undefined || this.disposed) return;
    this.pollTimer = setInterval(() => void this.poll(), DISK_POLL_MS);
  }

  /** One look at the disk; our own saves never count as outside changes. */
  async poll(): Promise<void> {
    if (this.state.saving || this.state.changedOnDisk) return;
    const savesBefore = this.saves;
    let onDisk: string | null;
    try {
      onDisk = await this.deps.read();
    } catch {
      return;
    }
    if (this.disposed || onDisk === null) return;
    if (this.state.saving || this.saves !== savesBefore) return;
    const { lastSaved, text } = this.state;
    if (onDisk === lastSaved || onDisk === text || onDisk === this.writing) return;
    this.clearAutosave();
    this.set({ changedOnDisk: true });
  }

  /** Takes the disk's version: the draft and the warning go, and the text is read again. */
  async reload(): Promise<void> {
    this.clearAutosave();
    this.set({ draft: null, changedOnDisk: false, error: null });
    try {
      const fresh = await this.deps.read();
      if (!this.disposed && fresh !== null) this.loaded(fresh);
    } catch (error) {
      this.set({ error: errorMessage(error) });
    }
  }

  /** Ends the watch; with autosave, a change still waiting for its save is written now. */
  dispose(): void {
    const flush = !this.wouldLoseText() && this.hasUnsavedText() && !this.state.saving;
    const { draft } = this.state;
    // Before its first load the saver holds nothing of its own to keep or to drop.
    if (this.hasUnsavedText() && draft !== null) this.keeper?.keep(draft);
    else if (this.restored) this.keeper?.drop();
    this.disposed = true;
    this.clearAutosave();
    if (this.pollTimer !== undefined) clearInterval(this.pollTimer);
    this.pollTimer = undefined;
    this.listeners.clear();
    if (flush) void this.save();
  }
}

const errorMessage = (error: unknown): string =>
  error instanceof Error ? error.message : typeof error === 'string' ? error : String(error);
