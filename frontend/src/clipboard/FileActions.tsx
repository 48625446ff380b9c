import { useCallback, useEffect, useRef, useState } from 'react';
import { useEscapeKey } from '../dialogs';
import { failureMessage } from './gameText';
import { copyText, currentFen, currentSessionPgn, exportSessionPgn } from './sessionActions';
import { useCopyShortcuts } from './useCopyShortcuts';
import './clipboard.css';

const NOTE_MS = 3000;

/** The board's "Copy" menu (FEN or PGN) and "Export PGN…", with a short note of the outcome. */
export function FileActions() {
  const [open, setOpen] = useState(false);
  const [note, setNote] = useState<string | null>(null);
  const root = useRef<HTMLDivElement>(null);
  const menuButton = useRef<HTMLButtonElement>(null);
  const close = useCallback(() => setOpen(false), []);
  useEscapeKey(open, close, menuButton);

  useEffect(() => {
    if (!note) return;
    const timer = setTimeout(() => setNote(null), NOTE_MS);
    return () => clearTimeout(timer);
  }, [note]);
  useEffect(() => {
    if (!open) return;
    const onPress = (event: MouseEvent) => {
      if (!root.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', onPress);
    return () => document.removeEventListener('mousedown', onPress);
  }, [open]);
  useCopyShortcuts(setNote);

  const copy = (what: 'FEN' | 'PGN') => {
    setOpen(false);
    let text: string;
    try {
      text = what === 'FEN' ? currentFen() : currentSessionPgn();
    } catch (err) {
      setNote(err instanceof Error ? err.message : 'Nothing to copy');
      return;
    }
    copyText(text).then(
      () => setNote(`${what} copied`),
      (err: unknown) => setNote(`Copy failed: ${failureMessage(err, 'the clipboard refused the text')}`),
    );
  };
  const exportPgn = () => {
    exportSessionPgn().then(
      (path) => path && setNote(`Saved ${path.split('/').pop()}`),
      (err: unknown) => setNote(failureMessage(err, 'Failed to save file')),
    );
  };

  return (
    <div className="file-actions" ref={root}>
      <button
        ref={menuButton}
        type="button"
        className="board-nav-btn file-actions__button"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        Copy ▾
      </button>
      {open && (
        <div className="file-actions__menu" role="menu">
          <button type="button" role="menuitem" className="file-actions__item" onClick={() => copy('FEN')}>
            Copy FEN <kbd>Ctrl+C</kbd>
          </button>
          <button type="button" role="menuitem" className="file-actions__item" onClick={() => copy('PGN')}>
            Copy PGN <kbd>Ctrl+Shift+C</kbd>
          </button>
        </div>
      )}
      <button type="button" className="board-nav-btn file-actions__button" onClick={exportPgn}>
        Export PGN…
      </button>
      <span className="file-actions__note" role="status">
        {note}
      </span>
    </div>
  );
}
