import { useUpdateState } from '../update';
import { SettingsRow } from './SettingsRow';
import { versionControl, versionDetail } from './settingsText';

/** The installed and published versions, and "Restart to update" when there is one. */
export function VersionRow({ installed }: { installed: string }) {
  const { updateReady, updating, updateAvailable, latestVersion, onRestartToUpdate } = useUpdateState();
  const control = versionControl(updateReady, updateAvailable);
  return (
    <SettingsRow label="Version" detail={versionDetail(installed, latestVersion)}>
      {control === 'restart' ? (
        <button
          type="button"
          className="btn-primary"
          disabled={updating}
          // A failed update is reported by the updater; the button becomes usable again.
          onClick={() => void onRestartToUpdate().catch(() => undefined)}
        >
          Restart to update
        </button>
      ) : (
        <span className="settings-muted">{control === 'unknown' ? '…' : 'Up to date'}</span>
      )}
    </SettingsRow>
  );
}
