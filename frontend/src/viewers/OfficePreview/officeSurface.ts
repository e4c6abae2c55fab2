// The isolated page an office preview draws into: a shadow root apart from the app's style sheets.

const BASE_STYLE = `
:host { display: block; height: 100%; }
.page {
  min-height: 100%;
  box-sizing: border-box;
  background: #ececec;
  color: #000000;
  font-family: -apple-system, "Helvetica Neue", Arial, "PingFang SC", "Hiragino Sans GB",
    "Microsoft YaHei", sans-serif;
  font-size: 14px;
  line-height: normal;
}
`;

/** Replaces the host's shadow content with the base style, the preview's rules and an empty page. */
export function officePage(host: HTMLElement, style: string): HTMLElement {
  const root = host.shadowRoot ?? host.attachShadow({ mode: 'open' });
  const sheet = document.createElement('style');
  sheet.textContent = BASE_STYLE + style;
  const page = document.createElement('div');
  page.className = 'page';
  root.replaceChildren(sheet, page);
  return page;
}

const SAFE_LINK = /^(https?:|mailto:|#)/i;

/**
 * Links a renderer drew from the file keep only web, mail and in-document targets: a
 * "javascript:" address (or any other scheme) would run or open inside the app's own origin.
 */
export function dropUnsafeLinks(page: HTMLElement): void {
  for (const link of page.querySelectorAll('a[href], area[href]'))
    if (!SAFE_LINK.test((link.getAttribute('href') ?? '').trim())) link.removeAttribute('href');
}

// A declaration with a `url(...)` to anything but the renderer's own blob and data addresses,
// another way to fetch an image (`image-set`), a style sheet import, or a CSS escape, which could
// spell either.
const FETCHING_DECLARATION =
  /[^;{}]*(?:url\(\s*(?!['"]?\s*(?:blob:|data:))|image-set\(|@import|\\)[^;{}]*;?/gi;

const withoutFetches = (style: string) => style.replace(FETCHING_DECLARATION, '');

/**
 * Style values a renderer copied from the file may add a background or an import from the web,
 * which would be fetched as soon as the page is drawn: they are dropped before it is.
 */
export function dropFetchingStyles(root: ParentNode): void {
  for (const sheet of root.querySelectorAll('style'))
    sheet.textContent = withoutFetches(sheet.textContent ?? '');
  for (const element of root.querySelectorAll('[style]'))
    element.setAttribute('style', withoutFetches(element.getAttribute('style') ?? ''));
}
