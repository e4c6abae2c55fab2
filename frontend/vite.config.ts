import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  base: '/',
  plugins: [react()],
  test: {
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
    ],
  },
});
