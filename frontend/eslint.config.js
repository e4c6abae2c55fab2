import js from '@eslint/js';
import { createNodeResolver, importX } from 'eslint-plugin-import-x';
import reactHooks from 'eslint-plugin-react-hooks';
import { defineConfig, globalIgnores } from 'eslint/config';
import globals from 'globals';
import tseslint from 'typescript-eslint';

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
    // src/core is plain logic over plain data: it runs and is tested without a page, a store or
    // the desktop's channel.
    files: ['src/core/**/*.{ts,tsx}'],
    // A test may hold what core hands its results to, such as the renderer of an export.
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
            {
              group: [
                '**/stores',
                '**/stores/*',
                '**/components/*',
                '**/hooks/*',
                '**/bridge/*',
                '**/terminal/*',
                '**/notebook/*',
                '**/acp/*',
                '**/agent/*',
                '!**/agent/records',
              ],
              message: 'src/core imports no store, component, hook, bridge or client module.',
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
        ].map((name) => ({ name, message: 'src/core does not touch the page.' })),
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
