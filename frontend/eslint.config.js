import js from '@eslint/js';
import { createNodeResolver, importX } from 'eslint-plugin-import-x';
import reactHooks from 'eslint-plugin-react-hooks';
import { defineConfig, globalIgnores } from 'eslint/config';
import globals from 'globals';
import tseslint from 'typescript-eslint';

/** What draws: the primitives, the components built of them, the screens and the viewers. */
const VIEWS = ['ui', 'components', 'screens', 'viewers'];

/** A row of the layer table: src/<folder> imports nothing from the folders above it. */
function layer(folder, forbidden) {
  return {
    target: `./src/${folder}`,
    from: forbidden.map((name) => `./src/${name}`),
    message: `src/${folder} imports nothing from ${forbidden.join(', ')}.`,
  };
}

export default defineConfig([
  globalIgnores(['dist', 'node_modules']),
  js.configs.recommended,
  tseslint.configs.recommendedTypeChecked,
  {
    languageOptions: {
      parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname },
    },
  },
  {
    files: ['src/**/*.{ts,tsx}'],
    extends: [reactHooks.configs.flat.recommended],
    languageOptions: { globals: globals.browser },
  },
  {
    // Fakes of the shell reject with plain texts, as the real one does.
    files: ['src/**/*.test.{ts,tsx}'],
    rules: { '@typescript-eslint/prefer-promise-reject-errors': 'off' },
  },
  {
    // A function a reader can hold at once; a larger one splits by concern. A test's describe
    // block is a list of cases, not one function to follow.
    files: ['src/**/*.{ts,tsx}'],
    ignores: ['src/**/*.test.{ts,tsx}'],
    rules: { 'max-lines-per-function': ['error', { max: 150 }] },
  },
  {
    // No module reaches back to one that imports it, not even for a type: a circle has no layer
    // to start reading from.
    files: ['src/**/*.{ts,tsx}'],
    plugins: { 'import-x': importX },
    settings: {
      'import-x/extensions': ['.ts', '.tsx', '.js'],
      'import-x/parsers': { '@typescript-eslint/parser': ['.ts', '.tsx'] },
      'import-x/resolver-next': [createNodeResolver({ extensions: ['.ts', '.tsx', '.js'] })],
    },
    rules: { 'import-x/no-cycle': ['error', { includeTypes: true }] },
  },
  {
    // The layers, each importing only those below it: the channel to the desktop knows no client,
    // the clients know no store or view, the stores know no view, the primitives of ui/ know no
    // store and nothing built of them. A test may hold what its module hands results to, such as a
    // store that drives it or the renderer of an export.
    files: ['src/**/*.{ts,tsx}'],
    ignores: ['src/**/*.test.{ts,tsx}'],
    rules: {
      'import-x/no-restricted-paths': [
        'error',
        {
          basePath: import.meta.dirname,
          zones: [
            layer('bridge', ['agent', 'stores', ...VIEWS]),
            layer('agent', ['stores', ...VIEWS]),
            layer('acp', ['stores', ...VIEWS]),
            layer('notebook', ['stores', ...VIEWS]),
            layer('stores', [...VIEWS, 'hooks']),
            layer('terminal', ['stores']),
            layer('ui', ['stores', 'components', 'screens', 'viewers']),
            {
              target: './src/core',
              from: './src',
              except: ['./core'],
              message: 'src/core imports nothing but core.',
            },
          ],
        },
      ],
    },
  },
  {
    // src/core is plain logic over plain data: it runs and is tested without a page, a store or
    // the desktop's channel.
    files: ['src/core/**/*.{ts,tsx}'],
    ignores: ['src/core/**/*.test.{ts,tsx}'],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            {
              group: ['react', 'react-*', 'react/*', '@radix-ui/*', 'zustand', 'zustand/*'],
              message: 'src/core holds no React.',
            },
          ],
        },
      ],
      'no-restricted-globals': [
        'error',
        ...[
          'document',
          'window',
          'navigator',
          'location',
          'getComputedStyle',
          'requestAnimationFrame',
          'MutationObserver',
          'ResizeObserver',
          'localStorage',
          'sessionStorage',
          'fetch',
          'globalThis',
        ].map((name) => ({ name, message: 'src/core does not touch the page or the network.' })),
      ],
    },
  },
  {
    // The config files run under Node and sit outside the type-checked project.
    files: ['**/*.js'],
    extends: [tseslint.configs.disableTypeChecked],
    languageOptions: { globals: globals.node },
  },
  {
    // Copied as they are into the page, which runs them before its own scripts.
    files: ['public/**/*.js'],
    languageOptions: { globals: globals.browser },
  },
]);
