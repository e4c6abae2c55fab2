// Markdown as researchers write it: GitHub tables and task lists, formulas, highlighted code.
// Raw HTML shows as text and every address passes the safe-address rule.
import { memo, useEffect, useMemo, useState, type MouseEvent, type ReactNode } from 'react';
import type { Components } from 'react-markdown';
import { openExternal, previewUrl, resolveArtifact } from '../../bridge/commands';
import {
  inlineCodeTarget,
  isDocumentAddress,
  latexDelimitersToDollars,
  localImagePath,
} from '../../core/markdownText';
import { markdownTooDeep } from '../../core/nestingDepth';
import { webImageHost } from '../../core/webImage';
import { RemoteImage } from '../RemoteImage/RemoteImage';
import { activateLink, classifyLink } from '../../components/LinkMenu/links';
import { AsWritten } from './AsWritten';
import { loadExtras } from './markdownExtras';
import { prepareMarkdown, renderMarkdown } from './preparedMarkdown';
import './MarkdownView.css';

/** Loads what the text needs and re-renders once it is there. */
function useExtras(source: string) {
  const [, setLoaded] = useState(0);
  useEffect(() => {
    let live = true;
    void loadExtras(source)?.then(() => live && setLoaded((count) => count + 1));
    return () => {
      live = false;
    };
  }, [source]);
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

type ImageResolver = (path: string) => Promise<string | null>;

function makeComponents(links: boolean, resolve: ImageResolver): Components {
  return {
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
  };
}

// Shared by every view with the same settings: Markdown rendered ahead is kept for its components.
const shared = new WeakMap<ImageResolver, Map<boolean, Components>>();

export function componentsFor(links: boolean, resolve: ImageResolver): Components {
  let byLinks = shared.get(resolve);
  if (!byLinks) shared.set(resolve, (byLinks = new Map<boolean, Components>()));
  let components = byLinks.get(links);
  if (!components) byLinks.set(links, (components = makeComponents(links, resolve)));
  return components;
}

export const MarkdownView = memo(function MarkdownView({
  text,
  variant = 'chat',
  links = true,
  resolveImage = workspaceImage,
}: MarkdownViewProps) {
  const source = useMemo(() => latexDelimitersToDollars(text), [text]);
  const deep = useMemo(() => markdownTooDeep(source), [source]);
  useExtras(deep ? '' : source);
  return (
    <div className={`markdown markdown--${variant}`}>
      {deep ? (
        <AsWritten text={text} />
      ) : (
        renderMarkdown(source, componentsFor(links, resolveImage))
      )}
    </div>
  );
});

/**
 * Renders ahead, until `deadline` (`performance.now()`), what a turn with answers of `texts` draws
 * in the conversation; true once all of it is ready.
 */
export function prepareAnswers(texts: readonly string[], deadline: number): boolean {
  return prepareMarkdown(
    texts.map(latexDelimitersToDollars),
    componentsFor(true, workspaceImage),
    deadline,
  );
}
