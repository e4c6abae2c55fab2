// The one gate every client of the page asks before it names a folder to the agent server, with
// the question that names what the folder's configuration does.
import {
  folderAgentTrust,
  runtimeWithholdsFolderConfig,
  storedSessionFolder,
  trustFolder,
} from '../bridge/commands';
import { createFolderLoads } from '../core/folderLoads';
import { createFolderTrustGate, type FolderAgentTrust } from '../core/folderTrust';
import { samePath } from '../core/normalizedPath';
import { i18n } from '../i18n';
import { confirmAction, type ConfirmDetail } from './confirm';
import { showErrorToast } from './toasts';

const KINDS = [
  'programs',
  'requests',
  'approvals',
  'instructions',
  'agents',
  'sharing',
  'unreadable',
  'other',
  'readWhileUntrusted',
] as const;

export function trustDetails(trust: FolderAgentTrust): ConfirmDetail[] {
  return KINDS.filter((kind) => trust[kind].length > 0).map((kind) => ({
    heading: i18n.t(`session:folderTrust.kinds.${kind}`),
    items: trust[kind],
  }));
}

export const folderTrustGate = createFolderTrustGate({
  check: folderAgentTrust,
  ask: (folder, trust) =>
    confirmAction({
      title: i18n.t('session:folderTrust.title'),
      body: i18n.t('session:folderTrust.body', { folder }),
      details: trustDetails(trust),
      confirmLabel: i18n.t('session:folderTrust.trust'),
      tone: 'accent',
    }),
  trust: trustFolder,
  showError: showErrorToast,
  withheld: async () => (await runtimeWithholdsFolderConfig()) === true,
});

/** What the desktop's clients ask before a request loads a folder they do not name. */
export const folderLoads = createFolderLoads({
  sessionFolder: async (sessionId) => {
    const folder = await storedSessionFolder(sessionId);
    return typeof folder === 'string' ? folder : null;
  },
  admit: folderTrustGate.admitLoaded,
  samePath,
});

/** Whether a client may name the folder to the running server, noted for a later reload. */
export function admitNamedFolder(folder: string): Promise<boolean> {
  folderLoads.named(folder);
  return folderTrustGate.admitLoaded(folder);
}
