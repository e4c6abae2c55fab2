import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  base: '/',
  plugins: [react()],
  test: {
    // A loaded two-core machine takes seconds for a first render or an agent server's answer;
    // the default of 5 s turns that into failures.
    testTimeout: 30_000,
    projects: [
      {
        extends: true,
        test: { name: 'core', environment: 'node', include: ['src/**/*.test.ts'] },
      },
      {
        extends: true,
        test: { name: 'ui', environment: 'jsdom', include: ['src/**/*.test.tsx'] },
      },
      {
        // Needs the built app: run after `npm run build`.
        extends: true,
        test: { name: 'browser', environment: 'node', include: ['e2e/**/*.test.ts'] },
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
