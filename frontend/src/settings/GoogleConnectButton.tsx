import { GoogleMark } from '../auth/GoogleMark';
import { useAppStore } from '../store';

export interface GoogleConnectButtonProps {
  onClick(): void;
  disabled?: boolean;
  loading?: boolean;
}

/** Google's branded button, in its light or dark variant after the app's theme. */
export function GoogleConnectButton({ onClick, disabled = false, loading = false }: GoogleConnectButtonProps) {
  const theme = useAppStore((state) => state.theme);
  return (
    <button type="button" className={`google-connect google-connect--${theme}`} disabled={disabled} onClick={onClick}>
      {loading ? (
        '…'
      ) : (
        <>
          <GoogleMark size={14} />
          Connect with Google
        </>
      )}
    </button>
  );
}
