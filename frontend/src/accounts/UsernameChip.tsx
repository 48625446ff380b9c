export interface UsernameChipProps {
  name: string;
  /** The "×" button: unlinks the name. */
  onRemove(): void;
}

export function UsernameChip({ name, onRemove }: UsernameChipProps) {
  return (
    <span className="username-chip">
      {name}
      <button type="button" className="username-chip__remove" aria-label={`Remove ${name}`} onClick={onRemove}>
        ×
      </button>
    </span>
  );
}
