import { useState, type FormEvent } from 'react';
import { changePassword } from '../api';
import { MessageLine } from './MessageLine';
import { SettingsRow } from './SettingsRow';
import { canSavePassword, failureText } from './settingsText';
import { useMessage } from './useMessage';

/** The "Password" row and its change form; shown only for accounts that have a password. */
export function PasswordRow() {
  const [open, setOpen] = useState(false);
  const [currentPassword, setCurrentPassword] = useState('');
  const [newPassword, setNewPassword] = useState('');
  const [saving, setSaving] = useState(false);
  const { message, clear, showError, showSuccess } = useMessage();

  const close = () => {
    setOpen(false);
    setCurrentPassword('');
    setNewPassword('');
  };

  async function save(event: FormEvent) {
    event.preventDefault();
    if (!canSavePassword(currentPassword, newPassword, saving)) return;
    setSaving(true);
    clear();
    try {
      await changePassword(currentPassword, newPassword);
      close();
      showSuccess('Password updated.');
    } catch (failure) {
      showError(failureText(failure, 'Could not update password'));
    } finally {
      setSaving(false);
    }
  }

  return (
    <div className="settings-block">
      <SettingsRow label="Password">
        {!open && (
          <button
            type="button"
            className="btn-secondary"
            onClick={() => {
              clear();
              setOpen(true);
            }}
          >
            Change
          </button>
        )}
      </SettingsRow>
      {open ? (
        <form className="settings-form" aria-label="Change password" noValidate onSubmit={save}>
          <input
            className="text-input"
            type="password"
            placeholder="Current password"
            autoComplete="current-password"
            value={currentPassword}
            onChange={(event) => setCurrentPassword(event.target.value)}
          />
          <input
            className="text-input"
            type="password"
            placeholder="New password (min 8 characters)"
            autoComplete="new-password"
            value={newPassword}
            onChange={(event) => setNewPassword(event.target.value)}
          />
          <MessageLine message={message} />
          <div className="settings-form__buttons">
            <button type="submit" className="btn-primary settings-save" disabled={!canSavePassword(currentPassword, newPassword, saving)}>
              {saving ? '…' : 'Save'}
            </button>
            <button
              type="button"
              className="btn-secondary"
              onClick={() => {
                close();
                clear();
              }}
            >
              Cancel
            </button>
          </div>
        </form>
      ) : (
        <MessageLine message={message} />
      )}
    </div>
  );
}
