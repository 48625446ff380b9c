const LOGO_PATH =
  'M250,250 H774 A70,70 0 0 1 844,320 V600 A70,70 0 0 1 774,670 H470 L360,778 L360,670 H250 A70,70 0 0 1 180,600 V320 A70,70 0 0 1 250,250 Z M392,360 h120 v120 h-120 Z M512,480 h120 v120 h-120 Z';

/** The speech-bubble mark with two chessboard squares cut out. */
export function AppLogo({ size = 28, color = 'var(--accent)' }: { size?: number; color?: string }) {
  return (
    <svg width={size} height={size} viewBox="0 0 1024 1024" style={{ flexShrink: 0 }} aria-hidden="true">
      <path d={LOGO_PATH} fill={color} fillRule="evenodd" />
    </svg>
  );
}
