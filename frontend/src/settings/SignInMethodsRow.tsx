import { useEffect, useRef, useState } from 'react';
import { googleAuthorizeUrl, unlinkGoogle } from '../api';
import type { UserAccounts } from '../api/wire';
import { markGoogleLinkStarted } from '../auth/googleLinkIntent';
import { openUrl } from '../bridge';
import { useAppStore } from '../store';
import { GoogleConnectButton } from './GoogleConnectButton';
import { MessageLine } from './MessageLine';
import { SettingsRow } from './SettingsRow';
import { failureText, signInMethods } from './settingsText';
import { useMessage } from './useMessage';

export interface SignInMethodsRowProps {
  record: UserAccounts | null;
  onRecordChanged(record: UserAccounts): void;
  /** A Google link started here has completed. */
  onConnected(): void;
}

export function SignInMethodsRow({ record, onRecordChanged, onConnected }: SignInMethodsRowProps) {
  const hasToken = useAppStore((state) => Boolean(state.token));
  const [busy, setBusy] = useState(false);
  const { message, clear, showError, showSuccess } = useMessage();
  const linkPending = useRef(false);
  const sawGoogle = useRef(record?.has_google);
  const hasGoogle = record?.has_google;

  // The link completes outside the page (browser, then an app link); the reloaded record tells.
  useEffect(() => {
    const before = sawGoogle.current;
    sawGoogle.current = hasGoogle;
    if (before === false && hasGoogle === true && linkPending.current) {
      linkPending.current = false;
      clear();
      onConnected();
    }
  }, [hasGoogle, clear, onConnected]);

  if (!record || !hasToken) return null;

  async function connect() {
    clear();
    setBusy(true);
    try {
      const url = await googleAuthorizeUrl('desktop-link');
      const sessionToken = useAppStore.getState().token;
      if (sessionToken) markGoogleLinkStarted(sessionToken);
      // Opening failures are not reported: the address is all the page has to give.
      openUrl(url).catch(() => undefined);
      linkPending.current = true;
      showSuccess('Complete the sign-in in your browser, then return to the app.', null);
    } catch {
      showError('Could not start Google sign-in.');
    } finally {
      setBusy(false);
    }
  }

  async function disconnect() {
    setBusy(true);
    clear();
    try {
      onRecordChanged(await unlinkGoogle());
      showSuccess('Google disconnected.', null);
    } catch (failure) {
      showError(failureText(failure, 'Failed.'));
    } finally {
      setBusy(false);
    }
  }

  const both = record.has_google && record.has_password;
  return (
    <div className="settings-block">
      <SettingsRow label="Sign in methods" detail={signInMethods(record)}>
        {both && (
          <button type="button" className="btn-secondary settings-disconnect" disabled={busy} onClick={() => void disconnect()}>
            {busy ? '…' : 'Disconnect Google'}
          </button>
        )}
      </SettingsRow>
      {!record.has_google && <GoogleConnectButton onClick={() => void connect()} disabled={busy} loading={busy} />}
      <MessageLine message={message} />
    </div>
  );
}
