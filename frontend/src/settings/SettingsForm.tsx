import { useCallback, useRef, type FormEvent } from 'react';
import { MessageLine } from './MessageLine';
import type { SettingsMessage } from './settingsText';

export interface SettingsField {
  type: 'email' | 'password';
  placeholder: string;
  autoComplete: string;
  value: string;
  onChange(value: string): void;
}

export interface SettingsFormProps {
  label: string;
  fields: SettingsField[];
  message: SettingsMessage | null;
  canSave: boolean;
  saving: boolean;
  onSave(event: FormEvent): void;
  onCancel(): void;
}

/**
 * The button that opens a form ("Edit", "Change"). The form takes its place while open; when it
 * closes with the focus in it (Save, Cancel, Enter in a field) the focus would fall to the page's
 * body, where the next Tab starts again from the top, so the button takes it back. `closing` is
 * called just before the form closes.
 */
export function useFormOpener(): { openerRef: (button: HTMLButtonElement | null) => void; closing: () => void } {
  const returning = useRef(false);
  const openerRef = useCallback((button: HTMLButtonElement | null) => {
    if (!button || !returning.current) return;
    returning.current = false;
    const now = document.activeElement;
    if (!now || now === document.body) button.focus();
  }, []);
  const closing = useCallback(() => {
    returning.current = true;
  }, []);
  return { openerRef, closing };
}

/** The form replaces the button that opened it: typing goes on in its first field, replacing what it holds. */
function takeFocus(field: HTMLInputElement | null): void {
  field?.focus();
  field?.select();
}

/**
 * A small account form under its row: its fields, the message line, "Save" and "Cancel".
 * The service judges the values; the browser's own checks would hide its answer.
 */
export function SettingsForm({ label, fields, message, canSave, saving, onSave, onCancel }: SettingsFormProps) {
  return (
    <form className="settings-form" aria-label={label} noValidate onSubmit={onSave}>
      {fields.map((field, index) => (
        <input
          key={field.placeholder}
          ref={index === 0 ? takeFocus : undefined}
          className="text-input"
          type={field.type}
          placeholder={field.placeholder}
          autoComplete={field.autoComplete}
          value={field.value}
          onChange={(event) => field.onChange(event.target.value)}
        />
      ))}
      <MessageLine message={message} />
      <div className="settings-form__buttons">
        <button type="submit" className="btn-primary settings-save" disabled={!canSave}>
          {saving ? '…' : 'Save'}
        </button>
        <button type="button" className="btn-secondary" onClick={onCancel}>
          Cancel
        </button>
      </div>
    </form>
  );
}
