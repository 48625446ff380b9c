import type { UserAccounts } from '../api/wire';
import { isOwnName, ownUsernames, pgnHeader } from '../coaching/sessions/pgnHeaders';
import type { Orientation } from '../store';

/**
 * Whether "This is my own game" needs the player's side: the service finds it only when one
 * of the game's names is a linked username.
 */
export function sideChoiceNeeded(pgn: string, accounts: UserAccounts | null): boolean {
  const own = ownUsernames(accounts);
  return !isOwnName(pgnHeader(pgn, 'White'), own) && !isOwnName(pgnHeader(pgn, 'Black'), own);
}

interface Props {
  pgn: string;
  side: Orientation;
  onChange(side: Orientation): void;
}

/** "I played" White or Black, each with the name the game gives it. */
export function OwnSideChoice({ pgn, side, onChange }: Props) {
  const option = (value: Orientation, label: string) => {
    const name = pgnHeader(pgn, value === 'white' ? 'White' : 'Black');
    return (
      <label className="add-game__side">
        <input type="radio" name="add-game-side" checked={side === value} onChange={() => onChange(value)} />
        {label}
        {name && name !== '?' ? ` (${name})` : ''}
      </label>
    );
  };
  return (
    <div className="add-game__sides" role="radiogroup" aria-label="I played">
      <span className="add-game__sides-title">I played</span>
      {option('white', 'White')}
      {option('black', 'Black')}
    </div>
  );
}
