import { useCallback, useEffect, useRef, useState } from 'react';
import type { SettingsMessage } from './settingsText';

export const SUCCESS_MESSAGE_MS = 4000;

/**
 * A form's message line. `showSuccess` clears itself after 4 seconds unless
 * another message has replaced it by then.
 */
export function useMessage() {
  const [message, setMessage] = useState<SettingsMessage | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const stopTimer = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  }, []);

  useEffect(() => stopTimer, [stopTimer]);

  const clear = useCallback(() => {
    stopTimer();
    setMessage(null);
  }, [stopTimer]);

  const showError = useCallback(
    (text: string) => {
      stopTimer();
      setMessage({ success: false, text });
    },
    [stopTimer],
  );

  const showSuccess = useCallback(
    (text: string, clearsAfterMs: number | null = SUCCESS_MESSAGE_MS) => {
      stopTimer();
      setMessage({ success: true, text });
      if (clearsAfterMs !== null) timer.current = setTimeout(() => setMessage(null), clearsAfterMs);
    },
    [stopTimer],
  );

  return { message, clear, showError, showSuccess };
}
