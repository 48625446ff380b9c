import { useState } from 'react';
import { AppLogo } from '../shell/AppLogo';
import { CheckerBackdrop } from './CheckerBackdrop';
import { KingIcon } from './KingIcon';
import './update.css';

interface UpdateRequiredScreenProps {
  currentVersion: string;
  minimumVersion: string;
  /** Update and restart; rejects when the update failed. */
  onUpdate: () => Promise<void>;
  /** Why the last update failed, as the host said. */
  error?: string | null;
}

/** Drawn instead of everything else while the running version is below the service's minimum. */
export function UpdateRequiredScreen({ currentVersion, minimumVersion, onUpdate, error }: UpdateRequiredScreenProps) {
  const [busy, setBusy] = useState(false);

  const update = () => {
    setBusy(true);
    // On failure the user may try again; on success the program restarts.
    onUpdate().catch(() => setBusy(false));
  };

  return (
    <div className="update-required">
      <CheckerBackdrop />
      <div className="update-required__card">
        <div className="update-required__brand">
          <AppLogo size={32} />
          <span className="update-required__name">Veltrane Chess Coach</span>
        </div>
        <span className="update-required__king">
          <KingIcon size={56} color="var(--accent)" />
        </span>
        <div className="update-required__heading">
          <h1 className="update-required__title">Update required</h1>
          <p className="update-required__text">A new version is required to continue using the app.</p>
        </div>
        <div className="update-required__versions">
          <div className="update-required__row">
            <span className="update-required__label">Your version</span>
            <span className="update-required__value update-required__value--current">v{currentVersion}</span>
          </div>
          <div className="update-required__rule" />
          <div className="update-required__row">
            <span className="update-required__label">Required version</span>
            <span className="update-required__value update-required__value--required">v{minimumVersion}</span>
          </div>
        </div>
        <button type="button" className="update-required__button" disabled={busy} onClick={update}>
          {busy ? 'Downloading update…' : 'Update app'}
        </button>
        {error && !busy && (
          <p className="update-required__error" role="alert">
            {error}
          </p>
        )}
      </div>
    </div>
  );
}
