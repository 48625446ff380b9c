/** Stands for the move numbers of an extremely long line that are not drawn around the board's point. */
export function HiddenMoves({ count, side }: { count: number; side: 'earlier' | 'later' }) {
  if (count <= 0) return null;
  return <div className="move-list-hidden">{`… ${count} ${side} moves`}</div>;
}
