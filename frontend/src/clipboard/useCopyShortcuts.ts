import { useEffect } from 'react';
import { dialogOpen, isTextField } from '../dialogs';
import { failureMessage } from './gameText';
import { copyText, currentFen, currentSessionPgn } from './sessionActions';

/**
 * Ctrl+C copies the position's FEN and Ctrl+Shift+C the session's PGN, unless text is
 * selected or typed into, or a dialog is open: then the keys keep their usual meaning.
 */
export function useCopyShortcuts(onResult?: (message: string) => void): void {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || event.altKey || event.key.toLowerCase() !== 'c') return;
      if (isTextField(document.activeElement) || dialogOpen()) return;
      if (!event.shiftKey && (window.getSelection()?.toString() ?? '') !== '') return;
      event.preventDefault();
      const pgn = event.shiftKey;
      let text: string;
      try {
        text = pgn ? currentSessionPgn() : currentFen();
      } catch {
        return;
      }
      copyText(text).then(
        () => onResult?.(pgn ? 'PGN copied' : 'FEN copied'),
        (err: unknown) => onResult?.(`Copy failed: ${failureMessage(err, 'the clipboard refused the text')}`),
      );
    };
    document.addEventListener('keydown', onKeyDown);
    return () => document.removeEventListener('keydown', onKeyDown);
  }, [onResult]);
}
