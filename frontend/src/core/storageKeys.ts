// Every local-storage key of the front end, in one place, so that the keys stay one consistent set
// and no two screens claim the same name.

export const STORAGE_KEYS = {
  theme: 'ruvo.theme.v2',
  /** Written by earlier versions; read only, as a fallback. */
  themeLegacy: 'ruvo.theme',
  locale: 'ruvo.locale',
  zoom: 'ruvo.zoom',
  contentFontSize: 'ruvo.contentFontSize',
  firstName: 'ruvo.profile.firstName',
  sidebarCollapsed: 'ruvo.sidebar.collapsed',
  sidebarWidth: 'ruvo.sidebar.width',
  inspectorWidth: 'ruvo.inspector.width',
  layout: 'ruvo.layout.v2',
  lastScreenByProject: 'ruvo.layout.lastScreenByProject',
  collapsedProjects: 'ruvo.collapsedProjects',
  inboxFinished: 'ruvo.inbox.finished.v1',
  onboardingTour: 'ruvo.onboarding.tour.v1',
  opencodeUrl: 'ruvo.opencodeUrl',
  modelVariant: 'ruvo.models.variant.v1',
  sessionModels: 'ruvo.session.models.v1',
  sessionVariants: 'ruvo.session.variants.v1',
  stallGuard: 'ruvo.stallGuard.v1',
  turnNotify: 'ruvo.turnNotify.v1',
  autoReview: 'ruvo.autoReview.v1',
  inputHistory: 'ruvo.inputHistory',
  /** Written by earlier versions, every draft in one value; read once and replaced. */
  composerDraftsLegacy: 'ruvo.composer.drafts.v1',
  /** The draft keys that have a value of their own under `COMPOSER_DRAFT_PREFIX`, oldest first. */
  composerDraftKeys: 'ruvo.composer.draftKeys.v2',
  modelFavorites: 'ruvo.models.favorites.v1',
  modelRecent: 'ruvo.models.recent.v1',
  acpAgents: 'ruvo.acp.agents.v1',
  acpActive: 'ruvo.acp.active.v1',
  acpSessions: 'ruvo.acp.sessions.v1',
  syncDir: 'ruvo.sync.dir.v1',
  syncState: 'ruvo.sync.state.v1',
  syncLast: 'ruvo.sync.last.v1',
  awakeMode: 'ruvo.awake.mode.v1',
  usageMode: 'ruvo.usage.mode.v1',
  modelsAppearance: 'tamsu.models.appearance.v1',
  filesLocations: 'veyra.files.locations.v1',
  gatewayToken: 'vy_gateway_token',
} as const;

/** Prefix of each composer draft's own value; the draft key follows it. */
export const COMPOSER_DRAFT_PREFIX = 'ruvo.composer.draft.v2:';

/** Prefix of the per-message answer feedback keys; the message id follows it. */
export const ANSWER_FEEDBACK_PREFIX = 'tamsu:answer-feedback:';

/** The slice of the page's storage the front end uses; a test hands in its own. */
export interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem?(key: string): void;
}

/** A read that fails counts as no value. */
export function readKey(storage: KeyValueStorage | undefined, key: string): string | null {
  try {
    return storage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** A write that fails leaves the value for this page only; whether it was stored. */
export function writeKey(
  storage: KeyValueStorage | undefined,
  key: string,
  value: string,
): boolean {
  try {
    if (!storage) return false;
    storage.setItem(key, value);
    return true;
  } catch {
    // Private mode or a full quota: the caller says so where it matters.
    return false;
  }
}

/** A removal that fails leaves the value. */
export function removeKey(storage: KeyValueStorage | undefined, key: string): void {
  try {
    storage?.removeItem?.(key);
  } catch {
    // The value stays; the next write replaces it.
  }
}

/** The page's local storage, or none where there is no page or it refuses access. */
export function pageStorage(): KeyValueStorage | undefined {
  try {
    // The one place core reaches into the page: its storage, read and written through the above.
    // eslint-disable-next-line no-restricted-globals
    return typeof window === 'undefined' ? undefined : window.localStorage;
  } catch {
    return undefined;
  }
}
