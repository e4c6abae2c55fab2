// The session store's texts, each looked up when it is shown: the store is built when its module
// loads, before the translations are set up, and the language can change after that.
import { i18n } from '../i18n';
import type { ConversationTexts } from './conversationTypes';
import type { DraftDeps } from './runtimeMoves';
import type { SkillInstallTexts } from './skillInstall';
import type { ReviewerTexts } from './reviewRuns';

export const conversationTexts: ConversationTexts = {
  get interrupted() {
    return i18n.t('session:statusLine.interrupted');
  },
  get done() {
    return i18n.t('session:statusLine.done');
  },
  get unfinished() {
    return i18n.t('session:statusLine.unfinished');
  },
  sendFailed: (message) => i18n.t('session:statusLine.sendFailed', { message }),
  loadFailed: (message) => i18n.t('session:statusLine.loadFailed', { message }),
  get compactWhileRunning() {
    return i18n.t('session:compaction.whileRunning');
  },
  get compactFailed() {
    return i18n.t('session:compaction.failed');
  },
  get compacted() {
    return i18n.t('session:compaction.done');
  },
  imagesUnsent: (names) => i18n.t('session:attachments.imagesUnsent', { names }),
  get deviceRevoked() {
    return i18n.t('settings:tamsu.deviceRevoked');
  },
  get stopUnanswered() {
    return i18n.t('session:statusLine.stopUnanswered');
  },
};

export const draftTexts: DraftDeps['texts'] = {
  get contextCleared() {
    return i18n.t('session:statusLine.contextCleared');
  },
};

export const skillInstallTexts: SkillInstallTexts = {
  get sessionTitle() {
    return i18n.t('session:skillInstall.sessionTitle');
  },
  echo: (input) => i18n.t('session:skillInstall.echo', { input }),
  agentPrompt: (input) => i18n.t('pages:skills.install.agentPrompt', { input }),
  installed: (name) => i18n.t('session:skillInstall.installed', { name }),
  adoptionFailed: (detail) => i18n.t('session:skillInstall.adoptionFailed', { detail }),
};

export const reviewerTexts = (): ReviewerTexts => ({
  sessionTitle: i18n.t('session:reviewer.sessionTitle'),
  noResult: i18n.t('session:reviewer.noResult'),
  incomplete: i18n.t('session:reviewer.incomplete'),
});
