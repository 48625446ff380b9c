import { useRef } from 'react';
import type { Platform, UserAccounts } from '../api/wire';
import { pageLanding, useFocusTrap } from '../dialogs';
import { useAppStore } from '../store';
import { useAccountLinkController } from './AccountLinkController';
import { PLATFORM_HEADINGS } from './ChessAccountsEditor';
import { OwnAccountLinkRow } from './OwnAccountLinkRow';
import './accounts.css';

export interface LinkAccountDialogProps {
  open: boolean;
  onClose(): void;
  /** Called with the updated record after each successful link. */
  onLinked(record: UserAccounts): void;
}

const PLACEHOLDERS: Record<Platform, string> = { lichess: 'lichess username', chessdotcom: 'chess.com username' };

/**
 * Links own accounts from the game library; stays open after a link so another can follow.
 * Each opening starts afresh: what was typed and the errors of an earlier visit are gone.
 */
export function LinkAccountDialog({ open, ...props }: LinkAccountDialogProps) {
  return open ? <LinkAccountPanel {...props} /> : null;
}

function LinkAccountPanel({ onClose, onLinked }: Omit<LinkAccountDialogProps, 'open'>) {
  const record = useAppStore((state) => state.userAccounts);
  const controller = useAccountLinkController({ record, onRecordUpdated: onLinked });
  const panel = useRef<HTMLDivElement>(null);
  // The button that opened the dialog goes when games arrive meanwhile: the library's first
  // game takes the focus instead.
  useFocusTrap(panel, true, { onEscape: onClose, returnFocus: pageLanding });
  return (
    <div className="modal-overlay" onClick={(event) => event.target === event.currentTarget && onClose()}>
      <div className="link-dialog" role="dialog" aria-modal="true" aria-label="Link a chess account" ref={panel}>
        <div className="link-dialog__header">
          <h3>Link a chess account</h3>
          <button type="button" className="dialog-close" aria-label="Close" onClick={onClose}>
            ✕
          </button>
        </div>
        <p className="link-dialog__text">Connect your Lichess or Chess.com account to sync your games automatically.</p>
        {(['lichess', 'chessdotcom'] as const).map((platform) => {
          const error = controller.error[platform];
          return (
            <section key={platform} className="link-dialog__row" aria-label={PLATFORM_HEADINGS[platform]}>
              <h4 className="accounts-heading">{PLATFORM_HEADINGS[platform]}</h4>
              <OwnAccountLinkRow
                controller={controller}
                platform={platform}
                placeholder={PLACEHOLDERS[platform]}
                rowClass="accounts-row"
                buttonClass="btn-primary accounts-row__button"
                busyLabel="Linking…"
              />
              {error && <p className="accounts-error">{error}</p>}
            </section>
          );
        })}
        <div className="link-dialog__footer">
          <button type="button" className="btn-secondary" onClick={onClose}>
            Done
          </button>
        </div>
      </div>
    </div>
  );
}
