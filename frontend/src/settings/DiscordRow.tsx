import { useState } from 'react';
import { updateMe } from '../api';
import type { UserAccounts } from '../api/wire';
import { SettingsRow } from './SettingsRow';
import { discordBotEnabled } from './settingsText';
import { ToggleSwitch } from './ToggleSwitch';

export interface DiscordRowProps {
  record: UserAccounts | null;
  loading: boolean;
  /** Replaces the page's copy: the optimistic value, the service's answer or the old value back. */
  onRecordChanged(update: (record: UserAccounts) => UserAccounts): void;
}

/** The Discord bot switch: changes at once, saves, and goes back when the save fails. */
export function DiscordRow({ record, loading, onRecordChanged }: DiscordRowProps) {
  const [saving, setSaving] = useState(false);

  async function change(value: boolean) {
    if (!record) return;
    const before = record.discord_bot_enabled;
    onRecordChanged((current) => ({ ...current, discord_bot_enabled: value }));
    setSaving(true);
    try {
      const updated = await updateMe({ discord_bot_enabled: value });
      onRecordChanged(() => updated);
    } catch {
      onRecordChanged((current) => ({ ...current, discord_bot_enabled: before }));
    } finally {
      setSaving(false);
    }
  }

  return (
    <SettingsRow label="Discord bot">
      <ToggleSwitch
        label="Discord bot"
        value={record ? discordBotEnabled(record) : true}
        disabled={saving || loading}
        onChange={(value) => void change(value)}
      />
    </SettingsRow>
  );
}
