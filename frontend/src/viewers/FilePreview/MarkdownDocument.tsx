import { useEffect, useMemo, useState } from 'react';
import Markdown, { type Components } from 'react-markdown';
import remarkGfm from 'remark-gfm';
import { AsWritten } from '../MarkdownView/AsWritten';
import remarkHideComments from '../MarkdownView/remarkHideComments';
import { markdownTooDeep } from '../../core/nestingDepth';
import { resolveRelativeImage } from '../../core/relativeImage';
import { webImageHost } from '../../core/webImage';
import { RemoteImage } from '../RemoteImage/RemoteImage';

/** Turns a root-relative image path into a URL the page can load; null when it cannot. */
export type ImageUrlFor = (path: string) => Promise<string | null>;

function DocumentImage({
  documentPath,
  src,
  alt,
  urlFor,
}: {
  documentPath: string;
  src: string;
  alt: string;
  urlFor: ImageUrlFor;
}) {
  const relative = resolveRelativeImage(documentPath, src);
  const [state, setState] = useState<{ url: string | null; failed: boolean }>({
    url: relative === null ? src : null,
    failed: false,
  });
  useEffect(() => {
    if (relative === null) return;
    let current = true;
    urlFor(relative).then(
      (url) => current && setState({ url, failed: url === null }),
      () => current && setState({ url: null, failed: true }),
    );
    return () => {
      current = false;
    };
  }, [relative, urlFor]);
  if (state.failed) return <em>{alt || src}</em>;
  if (!state.url) return null;
  const host = relative === null ? webImageHost(src) : null;
  if (host !== null) return <RemoteImage src={src} alt={alt} host={host} />;
  return <img src={state.url} alt={alt} onError={() => setState({ url: null, failed: true })} />;
}

/** A Markdown file rendered as a document page; raw HTML in it is shown as text, never run, and
 * its comments not at all. */
export function MarkdownDocument({
  text,
  documentPath,
  urlFor,
}: {
  text: string;
  documentPath: string;
  urlFor: ImageUrlFor;
}) {
  const components: Components = {
    img: ({ src, alt }) =>
      typeof src === 'string' && src !== '' ? (
        <DocumentImage documentPath={documentPath} src={src} alt={alt ?? ''} urlFor={urlFor} />
      ) : null,
    a: ({ href, children }) => (
      <a
        href={href}
        target="_blank"
        rel="noopener noreferrer"
        onClick={(event) => {
          // Only web addresses leave the page; anything else would replace the app.
          if (!href || !/^https?:\/\//i.test(href)) event.preventDefault();
        }}
      >
        {children}
      </a>
    ),
  };
  const deep = useMemo(() => markdownTooDeep(text), [text]);
  return (
    <div className="markdown-page">
      <article className="markdown-document">
        {deep ? (
          <AsWritten text={text} />
        ) : (
          <Markdown remarkPlugins={[remarkGfm, remarkHideComments]} components={components}>
            {text}
          </Markdown>
        )}
      </article>
    </div>
  );
}
