import react from '@vitejs/plugin-react';
import type { Plugin } from 'vite';
import { defineConfig } from 'vitest/config';
import { catalogues } from './src/i18n/allCatalogues';
import { startCard } from './src/screens/SignInScreen/startCard';

// The first screen's text is set in Inter, which its style sheet asks for only once the
// application's script has drawn that text: the window would draw it twice, in a fallback and
// again when the font arrives. Asked for by the page itself, it is there for the first drawing.
function preloadFirstScreenFont(): Plugin {
  return {
    name: 'preload-first-screen-font',
    apply: 'build',
    transformIndexHtml(html, context) {
      const font = Object.keys(context.bundle ?? {}).find((name) =>
        /\/inter-latin-wght-normal-[^/]*\.woff2$/.test(name),
      );
      if (!font) return html;
      return [
        {
          tag: 'link',
          attrs: {
            rel: 'preload',
            href: `/${font}`,
            as: 'font',
            type: 'font/woff2',
            crossorigin: '',
          },
          injectTo: 'head',
        },
      ];
    },
  };
}

// The first screen's font is asked for before the page is drawn; were it late all the same, its
// text waits for it rather than being drawn in a fallback and again in it.
function blockFirstScreenFont(): Plugin {
  return {
    name: 'block-first-screen-font',
    transform(code, id) {
      if (!/@fontsource-variable\/inter\/index\.css$/.test(id)) return null;
      return code.replaceAll('font-display: swap', 'font-display: block');
    },
  };
}

// The sign-in screen's card, drawn by the static page in the stored language while the scripts
// load, from the same words and mark as the screen, so that the screen replaces it unchanged.
function firstScreenCard(): Plugin {
  const marker = '<!-- sign-in card -->';
  return {
    name: 'first-screen-card',
    transformIndexHtml(html) {
      const { markup, style } = startCard(catalogues);
      return html
        .replace(marker, markup)
        .replace('</head>', style ? `<style>${style}</style></head>` : '</head>');
    },
  };
}

// Tests wait for states, not for times. These limits only end a case that will never get there;
// a loaded two-core machine takes many seconds for a first import, render or agent answer.
const caseLimit = 300_000;
// Each browser test drives Chromium, and many also start an agent server.
const browserCaseLimit = 1_200_000;

export default defineConfig({
  base: '/',
  plugins: [react(), preloadFirstScreenFont(), blockFirstScreenFont(), firstScreenCard()],
  // A worker that loads a library on demand is split into chunks, which only module workers take.
  worker: { format: 'es' },
  // Vitest sizes its workers by the cores this run may use (taskset narrows them); the browser
  // tests take half of them in package.json, as each runs Chromium and often an agent server.
  test: {
    testTimeout: caseLimit,
    hookTimeout: caseLimit,
    // `expect.poll` waits for a state; its limit (1 s by default) only ends a wait that will never
    // end, and a loaded two-core machine can take longer for a sound page to get there.
    expect: { poll: { timeout: 60_000 } },
    projects: [
      {
        extends: true,
        test: { name: 'core', environment: 'node', include: ['src/**/*.test.ts'] },
      },
      {
        extends: true,
        test: {
          name: 'ui',
          environment: 'jsdom',
          include: ['src/**/*.test.tsx'],
          setupFiles: ['src/testing/afterEachCase.ts'],
        },
      },
      {
        // Needs the built app: run after `npm run build`.
        extends: true,
        test: {
          name: 'browser',
          environment: 'node',
          include: ['e2e/**/*.test.ts'],
          testTimeout: browserCaseLimit,
          hookTimeout: browserCaseLimit,
          setupFiles: ['e2e/eventSource.ts'],
        },
      },
      {
        // Front-end modules against the back end's real commands, run by CTest once the C++
        // probes are built (their paths come in the environment).
        extends: true,
        test: { name: 'backend', environment: 'node', include: ['src/**/*.backend.ts'] },
      },
      {
        // Benchmarks in the browser, for `make bench`: they print ratios and time nothing else.
        extends: true,
        test: {
          name: 'bench',
          environment: 'node',
          include: ['bench/**/*.bench.ts'],
          testTimeout: 600_000,
        },
      },
    ],
  },
});
