import { useState, type FormEvent } from 'react';
import { changePassword } from '../api';
import { MessageLine } from './MessageLine';
import { SettingsForm, useFormOpener } from './SettingsForm';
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
  const { openerRef, closing } = useFormOpener();

  const close = () => {
    closing();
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
            ref={openerRef}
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
        <SettingsForm
          label="Change password"
          fields={[
            { type: 'password', placeholder: 'Current password', autoComplete: 'current-password', value: currentPassword, onChange: setCurrentPassword },
            { type: 'password', placeholder: 'New password (min 8 characters)', autoComplete: 'new-password', value: newPassword, onChange: setNewPassword },
          ]}
          message={message}
          canSave={canSavePassword(currentPassword, newPassword, saving)}
          saving={saving}
          onSave={save}
          onCancel={() => {
            close();
            clear();
          }}
        />
      ) : (
        <MessageLine message={message} />
      )}
    </div>
  );
}
