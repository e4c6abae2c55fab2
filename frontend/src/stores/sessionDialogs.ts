import type { SessionSummary } from '../core/agentRecords';
import { i18n } from '../i18n';
import { confirmAction } from './confirm';
import { deleteSession } from './sessionActions';

/** Asks first; answers whether the session was deleted. */
export async function askDeleteSession(
  session: SessionSummary,
  shownTitle: string,
): Promise<boolean> {
  const confirmed = await confirmAction({
    title: i18n.t('nav:sessions.deleteDialog.title'),
    body: i18n.t('nav:sessions.deleteDialog.body', { title: `"${shownTitle}"` }),
    confirmLabel: i18n.t('nav:sessions.delete'),
  });
  if (!confirmed) return false;
  await deleteSession(session.id);
  return true;
}
