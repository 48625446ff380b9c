const SQUARES = Array.from({ length: 64 }, (_, index) => (Math.floor(index / 8) + (index % 8)) % 2 === 1);

/** A faint 8 × 8 board behind the update-required card; purely decorative. */
export function CheckerBackdrop() {
  return (
    <div className="checker-backdrop" aria-hidden="true">
      {SQUARES.map((tinted, index) => (
        <div key={index} className={tinted ? 'checker-backdrop__square checker-backdrop__square--tinted' : 'checker-backdrop__square'} />
      ))}
    </div>
  );
}
