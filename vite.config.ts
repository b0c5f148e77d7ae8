import { defineConfig } from 'vite';
import tailwindcss from '@tailwindcss/vite';
import { resolve } from 'node:path';
import { defaultFolderDefines } from './pages/build/default-folders';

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
        main: resolve(__dirname, 'index.html'),
        output: resolve(__dirname, 'output.html'),
      },
      output: {
        manualChunks: (id) => (id.includes('node_modules') || id.includes('/pages/shared/') ? 'styles' : undefined),
      },
    },
  },
  test: {
    environment: 'happy-dom',
    include: ['tests/pages/**/*.test.{ts,tsx}'],
  },
});
