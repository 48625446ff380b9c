import type { Platform } from '../api/wire';
import type { AccountLinkController } from './AccountLinkController';

export interface OwnAccountLinkRowProps {
  controller: AccountLinkController;
  platform: Platform;
  placeholder: string;
  /** Class names of the row and its button, and the button's text while linking. */
  rowClass: string;
  buttonClass: string;
  busyLabel: string;
}

/** The username box and its "Link" button for one of the user's own accounts; Enter links too. */
export function OwnAccountLinkRow({ controller, platform, placeholder, rowClass, buttonClass, busyLabel }: OwnAccountLinkRowProps) {
  const text = controller.input[platform] ?? '';
  const busy = controller.busy[platform] ?? false;
  const link = () => void controller.link(platform, false);
  return (
    <div className={rowClass}>
      <input
        className="text-input"
        placeholder={placeholder}
        value={text}
        onChange={(event) => controller.setInput(platform, event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter') link();
        }}
      />
      <button type="button" className={buttonClass} disabled={busy || text.trim() === ''} onClick={link}>
        {busy ? busyLabel : 'Link'}
      </button>
    </div>
  );
}
