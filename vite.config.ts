import { defineConfig } from 'vitest/config';
import tailwindcss from '@tailwindcss/vite';
import { resolve } from 'node:path';
import { defaultFolderDefines } from './pages/build/default-folders.ts';

// The console's own helpers stay in its page script; the rest of pages/shared and the
// libraries form the one module that both pages import.
function sharedChunk(id: string): string | undefined {
  if (id.includes('/node_modules/')) return 'styles';
  if (id.includes('/pages/shared/') && !id.endsWith('/pages/shared/paths.ts')) return 'styles';
  return undefined;
}

// Both page documents share one module (library, bridge, constants) and one style sheet.
export default defineConfig({
  plugins: [tailwindcss()],
  oxc: { jsx: { runtime: 'automatic', importSource: 'preact' } },
  define: defaultFolderDefines(),
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    modulePreload: { polyfill: false },
    rollupOptions: {
      input: {
        main: resolve(import.meta.dirname, 'index.html'),
        output: resolve(import.meta.dirname, 'output.html'),
      },
      output: {
        manualChunks: sharedChunk,
      },
    },
  },
  test: {
    environment: 'happy-dom',
    include: ['tests/pages/**/*.test.{ts,tsx}'],
    // A test that starts the whole console takes a second or two on an idle machine, and up
    // to 8 s while other builds keep every core busy (load 50 on 8 cores); Vitest's default
    // of 5 s would fail such tests for being slow, not wrong.
    testTimeout: 30_000,
  },
});
