import { useElementSize } from './useElementSize';

/** The content width of the element given the returned ref, measured as it is attached and followed as it resizes. */
export function useElementWidth<T extends HTMLElement>(): [(element: T | null) => void, number] {
  const [ref, size] = useElementSize<T>({ atOnce: true });
  return [ref, size.width];
}
