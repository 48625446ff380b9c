import { useAppStore } from '../store';
import './update.css';

/** The bar under the navigation offering to install the update the host has found. */
export function UpdateBanner() {
  const updating = useAppStore((state) => state.updating);
  const updateAndRestart = useAppStore((state) => state.updateAndRestart);
  const dismiss = useAppStore((state) => state.dismissUpdateBanner);
  const error = useAppStore((state) => state.updateError);
  return (
    <div className="update-banner" role="status">
      <span className="update-banner__message">
        New update available.{' '}
        <button
          type="button"
          className="update-banner__action"
          disabled={updating}
          // A failure is shown beside the button, which is usable again.
          onClick={() => void updateAndRestart().catch(() => undefined)}
        >
          {updating ? 'Downloading…' : 'Update and restart app'}
        </button>
        {error && !updating && (
          <span className="update-banner__error" role="alert" title={error}>
            {error}
          </span>
        )}
      </span>
      <button type="button" className="update-banner__close" aria-label="Dismiss" onClick={dismiss}>
        ×
      </button>
    </div>
  );
}
