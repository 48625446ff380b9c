import { useState } from 'react';
import { ChessAccountsEditor, accountsSummary, useAccountLinkController } from '../accounts';
import type { UserAccounts } from '../api/wire';
import { SettingsRow } from './SettingsRow';

export interface ChessAccountsRowProps {
  record: UserAccounts | null;
  loading: boolean;
  onRecordChanged(record: UserAccounts): void;
}

/** The "Chess accounts" row, a button that opens the accounts editor below it. */
export function ChessAccountsRow({ record, loading, onRecordChanged }: ChessAccountsRowProps) {
  const [open, setOpen] = useState(false);
  const controller = useAccountLinkController({ record, onRecordUpdated: onRecordChanged });
  return (
    <div className="settings-block">
      <button type="button" className="settings-row-button" aria-expanded={open} onClick={() => setOpen(!open)}>
        <SettingsRow label="Chess accounts" detail={loading ? 'Loading…' : accountsSummary(record)}>
          <span className={open ? 'settings-chevron settings-chevron--open' : 'settings-chevron'} aria-hidden="true">
            ›
          </span>
        </SettingsRow>
      </button>
      {open && record && <ChessAccountsEditor record={record} controller={controller} />}
    </div>
  );
}
