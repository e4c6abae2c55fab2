// Markdown as researchers write it: GitHub tables and task lists, formulas, highlighted code.
// Raw HTML shows as text and every address passes the safe-address rule. Mathematics and
// highlighting load on first use, so a page without them never pays for them.
import { memo, useEffect, useMemo, useState, type MouseEvent, type ReactNode } from 'react';
import Markdown, { type Components, type Options } from 'react-markdown';
import remarkGfm from 'remark-gfm';
import { openExternal, previewUrl, resolveArtifact } from '../../bridge/commands';
import {
  inlineCodeTarget,
  isDocumentAddress,
  latexDelimitersToDollars,
  localImagePath,
  safeAddress,
} from '../../core/markdownText';
import { webImageHost } from '../../core/webImage';
import { RemoteImage } from '../RemoteImage/RemoteImage';
import { activateLink, classifyLink } from '../LinkMenu/links';
import './MarkdownView.css';

type Plugins = NonNullable<Options['remarkPlugins']>;

interface Extras {
  math: { remark: Plugins; rehype: Plugins } | null;
  highlight: Plugins | null;
}

const extras: Extras = { math: null, highlight: null };
let mathLoading: Promise<void> | null = null;
let highlightLoading: Promise<void> | null = null;

function loadMath(): Promise<void> {
  mathLoading ??= Promise.all([
    import('remark-math'),
    import('rehype-katex'),
    import('./katexStyles'),
  ]).then(([math, katex]) => {
    extras.math = {
      remark: [math.default],
      rehype: [[katex.default, { throwOnError: false, strict: 'ignore' }]],
    };
  });
  return mathLoading;
}

function loadHighlight(): Promise<void> {
  highlightLoading ??= import('rehype-highlight').then((highlight) => {
    extras.highlight = [[highlight.default, { detect: false, ignoreMissing: true }]];
  });
  return highlightLoading;
}

/** Loads what the text needs and re-renders once it is there. */
function useExtras(needsMath: boolean, needsHighlight: boolean): Extras {
  const [, setLoaded] = useState(0);
  useEffect(() => {
    let live = true;
    const waits: Promise<void>[] = [];
    if (needsMath && !extras.math) waits.push(loadMath());
    if (needsHighlight && !extras.highlight) waits.push(loadHighlight());
    if (waits.length > 0)
      void Promise.all(waits).then(() => live && setLoaded((count) => count + 1));
    return () => {
      live = false;
    };
  }, [needsMath, needsHighlight]);
  return extras;
}

export interface MarkdownViewProps {
  text: string;
  variant?: 'chat' | 'document';
  /** On: links and path-like code open the link menu. Off: web links open in the browser. */
  links?: boolean;
  /** Where a workspace image can be loaded from; without one, images load through the preview. */
  resolveImage?: (path: string) => Promise<string | null>;
}

async function workspaceImage(path: string): Promise<string | null> {
  const resolved = await resolveArtifact(path);
  return resolved ? previewUrl(resolved, 'workspace') : null;
}

function WorkspaceImage({
  src,
  alt,
  resolve,
}: {
  src: string;
  alt: string;
  resolve: (path: string) => Promise<string | null>;
}) {
  const local = localImagePath(src);
  const [shown, setShown] = useState<{ from: string; url: string | null } | null>(null);
  useEffect(() => {
    if (local === null) return;
    let live = true;
    void resolve(local)
      .catch(() => null)
      .then((url) => live && setShown({ from: local, url }));
    return () => {
      live = false;
    };
  }, [local, resolve]);
  if (src === '') return <em className="markdown__missing-image">{alt}</em>;
  if (local === null) {
    const host = webImageHost(src);
    return host === null ? (
      <img src={src} alt={alt} loading="lazy" />
    ) : (
      <RemoteImage src={src} alt={alt} host={host} />
    );
  }
  if (shown?.from !== local) return <span className="markdown__image-pending" aria-label={alt} />;
  if (!shown.url) return <em className="markdown__missing-image">{alt}</em>;
  return <img src={shown.url} alt={alt} loading="lazy" />;
}

function openLink(target: string, links: boolean, event: MouseEvent) {
  event.preventDefault();
  if (!links) {
    openExternal(target);
    return;
  }
  const pointer = {
    clientX: event.clientX,
    clientY: event.clientY,
    ctrlKey: event.ctrlKey,
    metaKey: event.metaKey,
    shiftKey: event.shiftKey,
  };
  void classifyLink(target, 'workspace').then((found) => {
    if (found) activateLink(found, pointer);
  });
}

function textOf(children: ReactNode): string {
  if (typeof children === 'string' || typeof children === 'number') return String(children);
  if (Array.isArray(children)) return children.map(textOf).join('');
  return '';
}

function useComponents(links: boolean, resolve: (path: string) => Promise<string | null>) {
  return useMemo<Components>(
    () => ({
      a: ({ href, children }) => (
        <a
          href={href || undefined}
          onClick={(event) => href && openLink(href, links, event)}
          rel="noreferrer noopener"
        >
          {children}
        </a>
      ),
      code: ({ className, children }) => {
        const text = textOf(children);
        const block = /language-|hljs/.test(className ?? '') || text.includes('\n');
        const target = !block && links ? inlineCodeTarget(text) : null;
        if (!target) return <code className={className}>{children}</code>;
        return (
          <code
            className="markdown__code-link"
            role="link"
            tabIndex={0}
            onClick={(event) => openLink(target, true, event)}
          >
            {children}
          </code>
        );
      },
      pre: ({ children }) => <pre className="markdown__pre">{children}</pre>,
      table: ({ children }) => (
        <div className="markdown__table" data-hscroll>
          <table>{children}</table>
        </div>
      ),
      img: ({ src, alt }) => {
        const address = typeof src === 'string' ? src : '';
        if (address && isDocumentAddress(address))
          return (
            <a href={address} onClick={(event) => openLink(address, links, event)}>
              {alt || address}
            </a>
          );
        return <WorkspaceImage src={address} alt={alt ?? ''} resolve={resolve} />;
      },
    }),
    [links, resolve],
  );
}

const transform = (url: string) => safeAddress(url);

export const MarkdownView = memo(function MarkdownView({
  text,
  variant = 'chat',
  links = true,
  resolveImage = workspaceImage,
}: MarkdownViewProps) {
  const source = useMemo(() => latexDelimitersToDollars(text), [text]);
  const needsMath = source.includes('$');
  const needsHighlight = source.includes('```') || source.includes('~~~');
  const loaded = useExtras(needsMath, needsHighlight);
  const components = useComponents(links, resolveImage);
  const remarkPlugins: Plugins = [remarkGfm, ...(needsMath ? (loaded.math?.remark ?? []) : [])];
  const rehypePlugins: Plugins = [
    ...(needsMath ? (loaded.math?.rehype ?? []) : []),
    ...(needsHighlight ? (loaded.highlight ?? []) : []),
  ];
  return (
    <div className={`markdown markdown--${variant}`}>
      <Markdown
        remarkPlugins={remarkPlugins}
        rehypePlugins={rehypePlugins}
        urlTransform={transform}
        components={components}
      >
        {source}
      </Markdown>
    </div>
  );
});
