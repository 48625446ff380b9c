import { useAppStore } from '../store';
import './update.css';

/** The bar under the navigation offering to install the update the host has found. */
export function UpdateBanner() {
  const updating = useAppStore((state) => state.updating);
  const updateAndRestart = useAppStore((state) => state.updateAndRestart);
  const dismiss = useAppStore((state) => state.dismissUpdateBanner);
  return (
    <div className="update-banner" role="status">
      <span>
        New update available.{' '}
        <button
          type="button"
          className="update-banner__action"
          disabled={updating}
          // A failure is already logged and the button usable again.
          onClick={() => void updateAndRestart().catch(() => undefined)}
        >
          {updating ? 'Downloading…' : 'Update and restart app'}
        </button>
      </span>
      <button type="button" className="update-banner__close" aria-label="Dismiss" onClick={dismiss}>
        ×
      </button>
    </div>
  );
}
