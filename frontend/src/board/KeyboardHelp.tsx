import { SHORTCUTS } from './keyboardMap';

interface Props {
  onClose(): void;
}

/** The small list of the board's shortcuts that `?` shows over the workspace. */
export function KeyboardHelp({ onClose }: Props) {
  return (
    <div className="keyboard-help" role="note" aria-label="Keyboard shortcuts" data-testid="keyboard-help">
      <div className="keyboard-help__head">
        <span>Keyboard shortcuts</span>
        <button type="button" className="keyboard-help__close" title="Close" aria-label="Close" onClick={onClose}>
          ×
        </button>
      </div>
      <dl className="keyboard-help__list">
        {SHORTCUTS.map(([keys, meaning]) => (
          <div key={keys} className="keyboard-help__row">
            <dt>
              <kbd>{keys}</kbd>
            </dt>
            <dd>{meaning}</dd>
          </div>
        ))}
      </dl>
    </div>
  );
}
