const SQUARES = Array.from({ length: 64 }, (_, i) => ((i >> 3) + i) % 2 === 0);

/** Stands where a sequence will appear while its tag is still arriving. */
export function SequenceSkeleton() {
  return (
    <div className="sequence-skeleton" aria-label="Sequence loading">
      <div className="sequence-skeleton__header">
        <span className="sequence-skeleton__bar" />
        <span>◀</span>
        <span>▶</span>
      </div>
      <div className="sequence-skeleton__board">
        {SQUARES.map((light, i) => (
          <span key={i} className={light ? 'sequence-skeleton__light' : 'sequence-skeleton__dark'} />
        ))}
        <span className="sequence-skeleton__sweep" />
      </div>
    </div>
  );
}
