import { useElementSize } from './useElementSize';

/**
 * The content width of the element given the returned ref, measured as it is attached and
 * followed as it resizes, and whether it has been measured yet.
 */
export function useElementWidth<T extends HTMLElement>(): [(element: T | null) => void, number, boolean] {
  const [ref, size, measured] = useElementSize<T>({ atOnce: true });
  return [ref, size.width, measured];
}
