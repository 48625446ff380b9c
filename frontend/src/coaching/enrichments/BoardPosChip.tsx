import './enrichments.css';
import { useAppStore } from '../../store';
import type { BoardPosEnrichment } from '../tags';
import { CheckerIcon } from './CheckerIcon';

/** An inline chip naming a position of the game; usable once the service has placed it in the tree. */
export function BoardPosChip({ chip }: { chip: BoardPosEnrichment }) {
  const navigateToMove = useAppStore((s) => s.navigateToMove);
  const usable = chip.nodeId !== undefined && chip.moveIndex !== undefined;
  return (
    <button
      type="button"
      className="boardpos-chip"
      disabled={!usable}
      title={usable ? `Jump to: ${chip.ref}` : 'Position not available'}
      onClick={() => usable && navigateToMove(chip.nodeId!, chip.moveIndex!)}
    >
      <CheckerIcon size={4} className="boardpos-chip__icon" />
      {chip.displayText}
    </button>
  );
}
