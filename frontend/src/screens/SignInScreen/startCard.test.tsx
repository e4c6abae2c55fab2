import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { shippedLocales } from '../../core/locale';
import { i18n, languageReady } from '../../i18n';
import { catalogues } from '../../i18n/allCatalogues';
import { usePreferencesStore } from '../../stores/preferences';
import { setupI18n } from '../../testing/i18n';
import { SignInScreen } from './SignInScreen';
import { startCard } from './startCard';

beforeAll(() => void setupI18n('en'));
afterEach(cleanup);

// The static card as the page shows it in one language and theme: the others' words and mark
// taken out, the shown words as the bare text the screen has.
function shownCard(markup: string, locale: string, dark: boolean): string {
  const frame = document.createElement('div');
  frame.innerHTML = markup;
  const hiddenMark = dark ? 'tamsu-frog-black' : 'tamsu-frog-white';
  frame.querySelector(`[data-mark='${hiddenMark}']`)?.remove();
  for (const words of frame.querySelectorAll<HTMLElement>('[data-locale]')) {
    if (words.dataset.locale === locale) words.replaceWith(words.textContent ?? '');
    else words.remove();
  }
  frame.normalize();
  return frame.innerHTML;
}

// The screen's card, without the names that tie its heading to it (the static copy has none, as
// both are in the page for a moment).
async function screenCard(locale: string, dark: boolean): Promise<string> {
  await act(async () => {
    await i18n.changeLanguage(locale);
    await languageReady(locale as never);
    usePreferencesStore.setState({ resolvedTheme: dark ? 'dark' : 'light' });
  });
  const { container } = render(<SignInScreen />);
  const card = container.querySelector('.sign-in__card')!.cloneNode(true) as HTMLElement;
  card.removeAttribute('aria-labelledby');
  card.querySelector('h1')!.removeAttribute('id');
  return card.outerHTML;
}

describe('the static page’s sign-in card', () => {
  const { markup } = startCard(catalogues);
  const cases = shippedLocales.flatMap(({ code }) => [
    [code, false] as const,
    [code, true] as const,
  ]);
  it.each(cases)('in %s (dark %s) is the screen’s card', async (locale, dark) => {
    expect(shownCard(markup, locale, dark)).toBe(await screenCard(locale, dark));
  });

  it('is left out for a language without all its words, and altogether without any', () => {
    const { en } = catalogues;
    const partial = structuredClone(en!);
    delete (partial.pages.signIn as Record<string, unknown>).button;
    const { markup: some, style } = startCard({ en: en!, de: partial });
    expect(some).not.toContain('data-locale="de"');
    expect(style).not.toContain("'de'");
    expect(startCard({ de: partial })).toEqual({ markup: '', style: '' });
  });
});
