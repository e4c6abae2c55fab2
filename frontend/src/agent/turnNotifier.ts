// System notifications for the conversations: a turn that ended while the user looked elsewhere,
// and a permission the agent waits for.

export type TurnOutcome = 'interrupted' | 'failed' | 'complete';

export type NotificationPermissionState = 'default' | 'granted' | 'denied';

export interface NotifierTexts {
  permissionTitle: string;
  outcome: Record<TurnOutcome, string>;
}

export interface NotifierDeps {
  /** Turn notifications exist only in the desktop application. */
  desktop: boolean;
  turnNotifyOn: () => boolean;
  /** The page's permission, or null when the page has no notifications at all. */
  permission: () => NotificationPermissionState | null;
  /** Asks the shell's notification plug-in whether notifications were granted. */
  pluginGranted: () => Promise<boolean>;
  requestPermission: () => Promise<NotificationPermissionState>;
  show: (title: string, body: string) => void;
  reviewBusy: (sessionId: string) => boolean;
  hasParent: (sessionId: string) => boolean;
  sessionTitle: (sessionId: string) => string | undefined;
  texts: () => NotifierTexts;
}

export const REMEMBERED_REQUESTS = 4000;

export function createTurnNotifier(deps: NotifierDeps) {
  const notified = new Set<string>();
  const failed = new Set<string>();
  const askedFor = new Set<string>();

  /** Shows a notification once the user allowed them; every failure is silent. */
  async function notify(title: string, body: string): Promise<void> {
    try {
      let permission = deps.permission();
      if (permission === null) return;
      if (permission === 'default') {
        permission = (await deps.pluginGranted()) ? 'granted' : await deps.requestPermission();
      }
      if (permission === 'granted') deps.show(title, body);
    } catch {
      // A notification is a courtesy: nothing to report when it cannot be shown.
    }
  }

  function permissionAsked(requestId: string, action: string, resources: unknown[]): void {
    if (askedFor.has(requestId)) return;
    askedFor.add(requestId);
    if (askedFor.size > REMEMBERED_REQUESTS) askedFor.delete(askedFor.values().next().value!);
    const first = resources.find(
      (resource): resource is string => typeof resource === 'string' && resource !== '',
    );
    void notify(deps.texts().permissionTitle, first ? `${action}\n${first}` : action);
  }

  /** A new turn was sent: its end may notify again. */
  function turnSent(sessionId: string): void {
    notified.delete(sessionId);
    failed.delete(sessionId);
  }

  function errorSeen(sessionId: string): void {
    failed.add(sessionId);
  }

  function turnEnded(sessionId: string, interrupted: boolean): void {
    if (!deps.desktop || !deps.turnNotifyOn()) return;
    if (deps.reviewBusy(sessionId) || deps.hasParent(sessionId)) return;
    if (notified.has(sessionId)) return;
    notified.add(sessionId);
    const outcome: TurnOutcome = interrupted
      ? 'interrupted'
      : failed.has(sessionId)
        ? 'failed'
        : 'complete';
    void notify(deps.texts().outcome[outcome], deps.sessionTitle(sessionId) || sessionId);
  }

  return { notify, permissionAsked, turnSent, errorSeen, turnEnded };
}
