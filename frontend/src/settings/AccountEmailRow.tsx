import { useState, type FormEvent } from 'react';
import { changeEmail } from '../api';
import type { UserAccounts } from '../api/wire';
import { MessageLine } from './MessageLine';
import { SettingsForm, useFormOpener } from './SettingsForm';
import { SettingsRow } from './SettingsRow';
import { canSaveEmail, failureText } from './settingsText';
import { useMessage } from './useMessage';

export interface AccountEmailRowProps {
  record: UserAccounts | null;
  loading: boolean;
  onRecordChanged(record: UserAccounts): void;
}

/** The "Account" row with the address and, for password accounts, the form that changes it. */
export function AccountEmailRow({ record, loading, onRecordChanged }: AccountEmailRowProps) {
  const [open, setOpen] = useState(false);
  const [newEmail, setNewEmail] = useState('');
  const [currentPassword, setCurrentPassword] = useState('');
  const [saving, setSaving] = useState(false);
  const { message, clear, showError, showSuccess } = useMessage();
  const { openerRef, closing } = useFormOpener();

  async function save(event: FormEvent) {
    event.preventDefault();
    if (!canSaveEmail(newEmail, currentPassword, saving)) return;
    setSaving(true);
    clear();
    try {
      onRecordChanged(await changeEmail(newEmail.trim(), currentPassword));
      closing();
      setOpen(false);
      setNewEmail('');
      setCurrentPassword('');
      showSuccess('Email updated. Use your new address to sign in.');
    } catch (failure) {
      // The request maps refusals to their detail, "Failed" or "Could not connect".
      showError(failureText(failure, 'Failed'));
    } finally {
      setSaving(false);
    }
  }

  return (
    <div className="settings-block">
      <SettingsRow label="Account" detail={loading ? 'Loading…' : (record?.email ?? '')}>
        {record?.has_password === true && !open && (
          <button
            ref={openerRef}
            type="button"
            className="btn-secondary"
            onClick={() => {
              setNewEmail(record.email);
              setOpen(true);
            }}
          >
            Edit
          </button>
        )}
        {record && !record.has_password && <span className="settings-muted">Managed by Google</span>}
      </SettingsRow>
      {open ? (
        <SettingsForm
          label="Change email"
          fields={[
            { type: 'email', placeholder: 'New email', autoComplete: 'email', value: newEmail, onChange: setNewEmail },
            { type: 'password', placeholder: 'Current password', autoComplete: 'current-password', value: currentPassword, onChange: setCurrentPassword },
          ]}
          message={message}
          canSave={canSaveEmail(newEmail, currentPassword, saving)}
          saving={saving}
          onSave={save}
          onCancel={() => {
            closing();
            setOpen(false);
            setCurrentPassword('');
            clear();
          }}
        />
      ) : (
        <MessageLine message={message} />
      )}
    </div>
  );
}
