import { cleanup } from '@testing-library/react';
import { useAppStore, initialFields } from '../store';
import { installFakeBridge, type FakeBridge } from './fakeBridge';
import { server } from './server';

/**
 * Hooks for tests of the running front end: the mocked service (unexpected
 * requests fail the test), a fresh fake host per test, and a clean store,
 * local storage and root element afterwards.
 */
export function setupAppTest(): { bridge(): FakeBridge } {
  let bridge: FakeBridge;
  beforeAll(() => server.listen({ onUnhandledRequest: 'error' }));
  beforeEach(() => {
    bridge = installFakeBridge();
  });
  afterEach(() => {
    cleanup();
    server.resetHandlers();
    useAppStore.setState(initialFields());
    localStorage.clear();
    delete window.__host;
    document.documentElement.removeAttribute('data-theme');
  });
  afterAll(() => server.close());
  return { bridge: () => bridge };
}
