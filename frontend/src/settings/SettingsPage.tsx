import { useCallback, useEffect, useState } from 'react';
import { getMe } from '../api';
import type { UserAccounts } from '../api/wire';
import { appVersion, openUrl } from '../bridge';
import { useAppStore } from '../store';
import { AccountEmailRow } from './AccountEmailRow';
import { ChessAccountsRow } from './ChessAccountsRow';
import { DiscordRow } from './DiscordRow';
import { PasswordRow } from './PasswordRow';
import { publicSitePage } from './publicSite';
import { SettingsRow } from './SettingsRow';
import { SettingsSection } from './SettingsSection';
import { SignInMethodsRow } from './SignInMethodsRow';
import { VersionRow } from './VersionRow';
import './settings.css';

/** The account page. The root view remounts it on every visit, so each visit starts afresh. */
export function SettingsPage() {
  const storeRecord = useAppStore((state) => state.userAccounts);
  const [record, setRecord] = useState<UserAccounts | null>(storeRecord);
  const [loading, setLoading] = useState(true);
  const [installedVersion, setInstalledVersion] = useState('');
  const [googleConnected, setGoogleConnected] = useState(false);

  useEffect(() => {
    let live = true;
    if (useAppStore.getState().token) {
      getMe()
        .then((fresh) => {
          if (live) useAppStore.getState().setUserAccounts(fresh);
        })
        .catch(() => undefined)
        .finally(() => live && setLoading(false));
    } else {
      setLoading(false);
    }
    appVersion()
      .then((version) => live && typeof version === 'string' && setInstalledVersion(version))
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, []);

  // The copy follows the store, which the fetch above, the app links and the editor update.
  useEffect(() => {
    if (storeRecord) setRecord(storeRecord);
  }, [storeRecord]);

  const replaceRecord = useCallback((updated: UserAccounts) => {
    setRecord(updated);
    useAppStore.getState().setUserAccounts(updated);
  }, []);
  const showConnected = useCallback(() => setGoogleConnected(true), []);

  return (
    <div className="settings-page">
      {googleConnected && (
        <div className="settings-banner" role="status">
          <span>Google account connected successfully.</span>
          <button type="button" className="settings-banner__close" aria-label="Close" onClick={() => setGoogleConnected(false)}>
            ×
          </button>
        </div>
      )}
      <div className="settings-column">
        <SettingsSection>
          <ChessAccountsRow record={record} loading={loading} onRecordChanged={setRecord} />
          <DiscordRow record={record} loading={loading} onRecordChanged={(update) => setRecord((current) => current && update(current))} />
        </SettingsSection>

        <SettingsSection>
          <AccountEmailRow record={record} loading={loading} onRecordChanged={replaceRecord} />
          {record?.has_password && <PasswordRow />}
          <SignInMethodsRow record={record} onRecordChanged={replaceRecord} onConnected={showConnected} />
          <SettingsRow label="Sign out">
            <button type="button" className="btn-secondary" onClick={() => useAppStore.getState().logout()}>
              Sign out
            </button>
          </SettingsRow>
        </SettingsSection>

        <SettingsSection label="App">
          <VersionRow installed={installedVersion} />
        </SettingsSection>

        <div className="settings-links">
          <button type="button" className="btn-secondary settings-link" onClick={() => void openUrl(publicSitePage('/privacy')).catch(() => undefined)}>
            Privacy ↗
          </button>
          <button type="button" className="btn-secondary settings-link" onClick={() => void openUrl(publicSitePage('/terms')).catch(() => undefined)}>
            Terms ↗
          </button>
        </div>
      </div>
    </div>
  );
}
