/// <reference types="vitest" />
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import type { BuildSettings } from './src/build-settings';
import { boardWidgetInFrame } from './vite/boardWidgetInFrame';

// Build settings (API base, web-app origin, update manifests, update key) are
// CMake cache variables; CMake writes them to a JSON file and names it here,
// so the host and the page are built from one set of values.

const TEST_SETTINGS: BuildSettings = {
  apiBase: 'http://api.test/api/v1',
  frontendUrl: 'http://app.test',
  publicSiteUrl: 'http://site.test',
  updateManifestUrls: ['http://downloads.test/downloads/latest.json'],
  updatePublicKey: 'test-key',
};

function loadSettings(command: string, mode: string): BuildSettings {
  const path = process.env.VCC_BUILD_SETTINGS;
  if (path) return JSON.parse(readFileSync(path, 'utf8')) as BuildSettings;
  if (mode === 'test' || command === 'serve') return TEST_SETTINGS;
  throw new Error('VCC_BUILD_SETTINGS is not set: build the front end through CMake (make build)');
}

// The page is built into the CMake build folder, never into the sources.
function outputFolder(command: string): string | undefined {
  const dir = process.env.VCC_FRONTEND_DIST;
  if (command === 'build' && !dir) throw new Error('VCC_FRONTEND_DIST is not set: build the front end through CMake (make build)');
  return dir;
}

export default defineConfig(({ command, mode }) => ({
  base: './',
  plugins: [boardWidgetInFrame()],
  define: { __BUILD_SETTINGS__: JSON.stringify(loadSettings(command, mode)) },
  esbuild: { jsx: 'automatic' },
  build: { outDir: outputFolder(command), emptyOutDir: true, sourcemap: false, assetsInlineLimit: 0 },
  test: {
    environment: 'jsdom',
    globals: true,
    setupFiles: ['./src/test/setup.ts'],
    include: ['src/**/*.test.{ts,tsx}', 'vite/**/*.test.ts'],
    // Tests run the widget's module that the build uses, through the same edits.
    alias: [{ find: /^react-chessboard$/, replacement: fileURLToPath(new URL('./node_modules/react-chessboard/dist/index.esm.js', import.meta.url)) }],
    server: { deps: { inline: ['react-chessboard'] } },
  },
}));
