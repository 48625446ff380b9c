import type { SettingsMessage } from './settingsText';

export function MessageLine({ message }: { message: SettingsMessage | null }) {
  if (!message) return null;
  return (
    <p className={message.success ? 'settings-message settings-message--success' : 'settings-message settings-message--error'} role="status">
      {message.text}
    </p>
  );
}
