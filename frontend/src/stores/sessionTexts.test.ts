import { expect, it } from 'vitest';

it('reads each text when it is shown: set up after the store, and after a change of language', async () => {
  // The store's module, and so these texts, load before the translations are set up.
  const texts = await import('./sessionTexts');
  const { i18n, languageReady } = await import('../i18n');
  const { setupI18n } = await import('../testing/i18n');
  setupI18n('en');
  const shown = () => ({
    interrupted: texts.conversationTexts.interrupted,
    done: texts.conversationTexts.done,
    unfinished: texts.conversationTexts.unfinished,
    compacted: texts.conversationTexts.compacted,
    signedOut: texts.conversationTexts.deviceRevoked,
    divider: texts.draftTexts.contextCleared,
    skillTitle: texts.skillInstallTexts.sessionTitle,
  });
  const english = shown();
  expect(english.interrupted).toBe('Interrupted');
  for (const text of Object.values(english)) expect(text).not.toBe('');

  await languageReady('de');
  await i18n.changeLanguage('de');
  const german = shown();
  expect(german.interrupted).toBe(i18n.t('session:statusLine.interrupted'));
  for (const key of Object.keys(english) as (keyof typeof english)[])
    expect(german[key], key).not.toBe(english[key]);
  await i18n.changeLanguage('en');
});
