import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from 'react';

// In-memory history: navigation exists only inside the page.
export interface Router {
  path: string;
  /** The path shown before the current one, or null at the start of the history. */
  previous: string | null;
  push(path: string): void;
  replace(path: string): void;
  /** Starts a new history holding only `path`. */
  reset(path: string): void;
}

const RouterContext = createContext<Router | null>(null);

export function MemoryRouter({ children }: { children: ReactNode }) {
  const [entries, setEntries] = useState<string[]>(['/']);
  // Stable push and replace, so effects that navigate need not re-run on navigation.
  const push = useCallback((path: string) => setEntries((current) => [...current, path]), []);
  const replace = useCallback((path: string) => setEntries((current) => [...current.slice(0, -1), path]), []);
  const reset = useCallback((path: string) => setEntries([path]), []);
  const router = useMemo<Router>(
    () => ({ path: entries[entries.length - 1], previous: entries[entries.length - 2] ?? null, push, replace, reset }),
    [entries, push, replace, reset],
  );
  return <RouterContext.Provider value={router}>{children}</RouterContext.Provider>;
}

export function useRouter(): Router {
  const router = useContext(RouterContext);
  if (!router) throw new Error('useRouter outside MemoryRouter');
  return router;
}
