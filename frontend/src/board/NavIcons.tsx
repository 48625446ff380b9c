// Small glyphs of the board's controls, drawn in the button's text colour.

const box = { width: 12, height: 12, viewBox: '0 0 12 12', 'aria-hidden': true } as const;

export const FirstIcon = () => (
  <svg {...box}>
    <rect x="1.5" y="2" width="1.6" height="8" fill="currentColor" />
    <path d="M10 2 L4 6 L10 10 Z" fill="currentColor" />
  </svg>
);

export const PreviousIcon = () => (
  <svg {...box}>
    <path d="M9 2 L3 6 L9 10 Z" fill="currentColor" />
  </svg>
);

export const NextIcon = () => (
  <svg {...box}>
    <path d="M3 2 L9 6 L3 10 Z" fill="currentColor" />
  </svg>
);

export const LastIcon = () => (
  <svg {...box}>
    <path d="M2 2 L8 6 L2 10 Z" fill="currentColor" />
    <rect x="8.9" y="2" width="1.6" height="8" fill="currentColor" />
  </svg>
);

export const FlipIcon = () => (
  <svg {...box}>
    <path d="M3.5 1 L6 4 H4.3 V11 H2.7 V4 H1 Z M8.5 11 L6 8 H7.7 V1 H9.3 V8 H11 Z" fill="currentColor" />
  </svg>
);
