import { LogIn } from 'lucide-react';
import { renderToStaticMarkup } from 'react-dom/server';
import { FrogMark } from '../../components/BrandMark/FrogMark';
import type { Catalogue } from '../../i18n/catalogue';

type Key = 'title' | 'text' | 'button';

function signInText(catalogue: Catalogue, key: Key): string | undefined {
  const texts = catalogue.pages.signIn;
  if (typeof texts !== 'object') return undefined;
  const text = texts[key];
  return typeof text === 'string' ? text : undefined;
}

// Every language's words, of which the page's style shows the stored language's alone.
function Words({ words }: { words: [string, string][] }) {
  return words.map(([locale, text]) => (
    <span key={locale} data-locale={locale}>
      {text}
    </span>
  ));
}

/**
 * The sign-in screen's card as the screen draws it before anything is pressed, for the static
 * page to draw while the scripts load; with the style that shows one language's words and marks.
 * A language missing any of the words is left out, and the page then draws no card for it.
 */
export function startCard(catalogues: Record<string, Catalogue>): {
  markup: string;
  style: string;
} {
  const complete = Object.entries(catalogues).flatMap(([locale, catalogue]) => {
    const title = signInText(catalogue, 'title');
    const text = signInText(catalogue, 'text');
    const button = signInText(catalogue, 'button');
    return title && text && button ? [{ locale, title, text, button }] : [];
  });
  if (complete.length === 0) return { markup: '', style: '' };
  const words = (key: Key) => complete.map((entry): [string, string] => [entry.locale, entry[key]]);
  const markup = renderToStaticMarkup(
    <section className="sign-in__card">
      <FrogMark dark={false} className="sign-in__mark" />
      <FrogMark dark className="sign-in__mark" />
      <h1>
        <Words words={words('title')} />
      </h1>
      <p className="sign-in__text">
        <Words words={words('text')} />
      </p>
      <button type="button" className="button button--primary button--md">
        <LogIn />
        <Words words={words('button')} />
      </button>
    </section>,
  );
  const known = complete.map(({ locale }) => `[data-start-locale='${locale}']`).join(',');
  const style = [
    `:root:not(:is(${known})) .start-frame > .sign-in__card{display:none}`,
    ...complete.map(
      ({ locale }) =>
        `:root:not([data-start-locale='${locale}']) .start-frame [data-locale='${locale}']{display:none}`,
    ),
  ].join('\n');
  return { markup, style };
}
