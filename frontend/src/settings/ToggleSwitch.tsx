export interface ToggleSwitchProps {
  value: boolean;
  onChange(value: boolean): void;
  disabled?: boolean;
  label?: string;
}

export function ToggleSwitch({ value, onChange, disabled = false, label }: ToggleSwitchProps) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={value}
      aria-label={label}
      className={value ? 'toggle-switch toggle-switch--on' : 'toggle-switch'}
      disabled={disabled}
      onClick={() => onChange(!value)}
    >
      <span className="toggle-switch__knob" />
    </button>
  );
}
