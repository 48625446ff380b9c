/** A small two-by-two checker, the mark of "a position on the board". */
export function CheckerIcon({ size = 10, className }: { size?: number; className?: string }) {
  const half = size / 2;
  return (
    <svg className={className} width={size} height={size} viewBox={`0 0 ${size} ${size}`} aria-hidden="true">
      <rect x="0" y="0" width={half} height={half} fill="currentColor" />
      <rect x={half} y={half} width={half} height={half} fill="currentColor" />
      <rect x={half} y="0" width={half} height={half} fill="currentColor" opacity="0.35" />
      <rect x="0" y={half} width={half} height={half} fill="currentColor" opacity="0.35" />
    </svg>
  );
}
