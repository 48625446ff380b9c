import { useElementSize } from './useElementSize';

/** The content width of the element given the returned ref, followed as it resizes; 0 until measured. */
export function useElementWidth<T extends HTMLElement>(): [(element: T | null) => void, number] {
  const [ref, size] = useElementSize<T>();
  return [ref, size.width];
}
