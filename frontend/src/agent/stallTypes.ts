// What the stall guard keeps per running turn, its settings, and what it is made with.
export interface StallSettings {
  enabled: boolean;
  channelAEnabled: boolean;
  silenceMinutes: number;
  channelBEnabled: boolean;
  repeatThreshold: number;
}

export interface StallState {
  lastActivityAt: number | null;
  runFingerprint: string | null;
  runCount: number;
  lastOutputHash: string | null;
  turnRunning: boolean;
}

export interface StallTexts {
  silence: (minutes: number) => string;
  repeat: (count: number) => string;
  silenceTitle: string;
  repeatTitle: string;
}

export interface StallGuardDeps {
  now: () => number;
  load: () => string | null;
  save: (text: string) => void;
  startTimer: (tick: () => void, ms: number) => () => void;
  /** Runs after the event being handled has been applied. */
  defer: (run: () => void) => void;
  /** Appends the warning's status line to the session's thread. */
  addLine: (sessionId: string, key: string, text: string) => void;
  /** Removes the session's stall lines: the one with `key`, or all of them. */
  removeLines: (sessionId: string, key?: string) => void;
  /** Removes every stall line of every thread. */
  removeAllLines: () => void;
  notify: (title: string, body: string) => void;
  sessionTitle: (sessionId: string) => string | undefined;
  interrupt: (sessionId: string) => void;
  log: (line: string) => void;
  texts: () => StallTexts;
}
