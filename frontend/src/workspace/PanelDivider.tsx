import { useEffect, useRef } from 'react';

/** A strip between two columns; dragging it reports each horizontal movement in pixels. */
export function PanelDivider({ onDrag }: { onDrag(dx: number): void }) {
  const lastX = useRef<number | null>(null);
  const report = useRef(onDrag);
  report.current = onDrag;

  useEffect(() => {
    const move = (event: MouseEvent) => {
      if (lastX.current === null) return;
      const dx = event.clientX - lastX.current;
      lastX.current = event.clientX;
      if (dx !== 0) report.current(dx);
    };
    const release = () => {
      lastX.current = null;
    };
    document.addEventListener('mousemove', move);
    document.addEventListener('mouseup', release);
    return () => {
      document.removeEventListener('mousemove', move);
      document.removeEventListener('mouseup', release);
    };
  }, []);

  return (
    <div
      className="panel-divider"
      role="separator"
      aria-orientation="vertical"
      onMouseDown={(event) => {
        // No text selection while dragging.
        event.preventDefault();
        lastX.current = event.clientX;
      }}
    />
  );
}
