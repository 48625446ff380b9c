import { useSyncExternalStore } from 'react';

/**
 * A value the pointer changes many times a second (the candidate move or the position under
 * it). Only the parts that draw it subscribe, so hovering does not redraw the whole layout.
 */
export interface PointerValue<T> {
  get(): T;
  set(value: T): void;
  subscribe(listener: () => void): () => void;
}

export function pointerValue<T>(initial: T): PointerValue<T> {
  let current = initial;
  const listeners = new Set<() => void>();
  return {
    get: () => current,
    set(value) {
      if (Object.is(value, current)) return;
      current = value;
      for (const listener of listeners) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

export function usePointerValue<T>(value: PointerValue<T>): T {
  return useSyncExternalStore(value.subscribe, value.get);
}
