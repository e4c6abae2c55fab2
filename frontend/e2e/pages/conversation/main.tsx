// The work area of the real app with a conversation already in the session store, for browser
// tests that look at the conversation view and measure how fast it draws. The query chooses the
// thread (`state`), the language (`lang`) and the theme (`theme`); `window.conversationPage`
// streams text into the last answer.
import '@fontsource-variable/inter';
import '@fontsource/jetbrains-mono/400.css';
import '@fontsource/jetbrains-mono/500.css';
import '../../../src/styles/tokens.css';
import '../../../src/styles/global.css';
import { StrictMode } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import Markdown from 'react-markdown';
import rehypeHighlight from 'rehype-highlight';
import rehypeKatex from 'rehype-katex';
import remarkGfm from 'remark-gfm';
import remarkMath from 'remark-math';
import { createMemoryRouter } from 'react-router';
import { App } from '../../../src/App';
import type { Block } from '../../../src/agent/threadBlocks';
import { LinkMenu } from '../../../src/components/LinkMenu/LinkMenu';
import { ScreenView } from '../../../src/screens/ScreenView/ScreenView';
import { languageReady, setupI18n } from '../../../src/i18n';
import type { LocaleCode } from '../../../src/core/locale';
import { useLayoutStore } from '../../../src/stores/layout';
import { usePreferencesStore } from '../../../src/stores/preferences';
import { useSessionStore } from '../../../src/stores/session';
import { useBackgroundReviewStore } from '../../../src/stores/backgroundReviews';
import { childBlocks, conversationFixture, type FixtureState } from './fixture';

const query = new URLSearchParams(location.search);
const state = (query.get('state') ?? 'answer') as FixtureState;
const lang = (query.get('lang') ?? 'en') as LocaleCode;
const theme = query.get('theme') === 'dark' ? 'dark' : 'light';
const panel = query.get('panel');
const split = query.get('split') === '1';

// One screen whose single pane shows the conversation, or a new draft.
const draft = state === 'draft';
useLayoutStore.getState().reset(draft ? null : 's1');
usePreferencesStore.getState().setTheme(theme);
usePreferencesStore.getState().setLocale(lang);
setupI18n(lang);

const fixture = conversationFixture(state, Date.now());
// No context window is known, as for the answers' meta lines the other tests read.
const model = (id: string, name: string) => ({ id, name, variants: [], contextLimit: 0 });
useSessionStore.setState({
  status: 'ready',
  serverUrl: 'http://127.0.0.1:4096',
  workspace: '/home/ada/research/decay',
  sessions: [
    {
      id: 's1',
      title: 'Radioactive decay fit',
      directory: '/home/ada/research/decay',
      updated: Date.now() - 60_000,
    },
    {
      id: 's2',
      title: 'Detector calibration',
      directory: '/home/ada/research/decay',
      updated: Date.now() - 3_600_000,
    },
  ],
  currentId: draft ? null : 's1',
  threads: draft
    ? {}
    : {
        s1: { blocks: fixture.blocks, index: {}, loaded: true },
        c1: { blocks: childBlocks(Date.now() - 600_000), index: {}, loaded: true },
      },
  runningSessions: fixture.running ? { s1: true } : {},
  retryNotices: fixture.retry ? { s1: fixture.retry } : {},
  permissions: fixture.permissions,
  questions: fixture.questions,
  providers: [
    {
      id: 'tamsu',
      name: 'Tamsu',
      models: [model('flash', 'Flash'), model('medium', 'Medium'), model('max', 'Max')],
    },
    { id: 'openrouter', name: 'OpenRouter', models: [model('qwen3-coder', 'Qwen3 Coder')] },
  ],
  defaultModel: 'tamsu/medium',
  agents: [{ name: 'build' }, { name: 'plan' }],
});

// The side panel (`panel`), a split screen (`split`) and a background review (`review`).
if (panel === 'trajectory') useSessionStore.getState().setShowTrajectory(true, 's1');
if (panel === 'agents') useSessionStore.getState().setShowAgents(true, 's1');
if (panel === 'files') useSessionStore.getState().setShowFiles(true, 's1');
if (split) useLayoutStore.getState().split('row', null);
const review = query.get('review');
if (review === 'queued' || review === 'running')
  useBackgroundReviewStore.getState().setReviewPhase('s1', review);

/** Streams text into the last answer as the live events would; the benchmark drives it. */
function appendToAnswer(delta: string): void {
  const thread = useSessionStore.getState().threads.s1!;
  const blocks = thread.blocks.slice();
  let at = blocks.length - 1;
  while (at > 0 && blocks[at]!.kind !== 'agent') at--;
  const last = blocks[at] as Extract<Block, { kind: 'agent' }>;
  blocks[at] = { ...last, markdown: last.markdown + delta, completed: undefined };
  useSessionStore.setState({ threads: { s1: { ...thread, blocks } } });
}

function load(blocks: Block[]): void {
  useSessionStore.setState({ threads: { s1: { blocks, index: {}, loaded: true } } });
}

/** The same texts drawn by react-markdown alone, with the same plugins: the benchmark's baseline. */
function baseline(texts: string[]): void {
  let host = document.getElementById('baseline');
  if (!host) {
    host = document.createElement('div');
    host.id = 'baseline';
    host.style.cssText =
      'position:fixed;left:0;top:0;width:780px;height:100vh;overflow:auto;background:white';
    document.body.appendChild(host);
    baselineRoot = createRoot(host);
  }
  baselineRoot!.render(
    <div>
      {texts.map((text, index) => (
        <Markdown
          key={index}
          remarkPlugins={[remarkGfm, remarkMath]}
          rehypePlugins={[rehypeKatex, rehypeHighlight]}
        >
          {text}
        </Markdown>
      ))}
    </div>,
  );
}
let baselineRoot: Root | null = null;

Object.assign(window, {
  conversationPage: {
    appendToAnswer,
    load,
    baseline,
    sessionStore: useSessionStore,
    layoutStore: useLayoutStore,
  },
});

const router = createMemoryRouter(
  // The address follows the focused pane, as in the app.
  [
    { path: '/live', element: <ScreenView /> },
    { path: '/live/:sessionId', element: <ScreenView /> },
  ],
  {
    initialEntries: ['/live'],
  },
);
void languageReady(lang).then(() =>
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <App router={router} />
      <LinkMenu />
    </StrictMode>,
  ),
);
