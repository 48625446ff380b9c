import { useCallback, useEffect, useRef, useState } from 'react';
import { menuItems, moveThroughMenu, useEscapeKey } from '../dialogs';
import { failureMessage } from './gameText';
import { copyText, currentFen, currentSessionPgn, exportSessionPgn } from './sessionActions';
import { useCopyShortcuts } from './useCopyShortcuts';
import './clipboard.css';

const NOTE_MS = 3000;

/**
 * The board's "Copy" menu (FEN or PGN) and "Export PGN…", with a short note of the outcome.
 * Down or Up on "Copy ▾" opens the menu on its first or last item, and the arrow keys then go
 * through the items: they never step the board away from the position about to be copied.
 */
export function FileActions() {
  const [open, setOpen] = useState(false);
  const [note, setNote] = useState<string | null>(null);
  const [focusOnOpen, setFocusOnOpen] = useState<'first' | 'last' | null>(null);
  const root = useRef<HTMLDivElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const menuButton = useRef<HTMLButtonElement>(null);
  const close = useCallback(() => setOpen(false), []);
  useEscapeKey(open, close, menuButton);
  useEffect(() => {
    if (!open || !focusOnOpen || !menu.current) return;
    const items = menuItems(menu.current);
    (focusOnOpen === 'first' ? items[0] : items[items.length - 1])?.focus();
    setFocusOnOpen(null);
  }, [open, focusOnOpen]);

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
    // A choice made from the keyboard leaves the focus on the menu's button, not on the page.
    if (menu.current?.contains(document.activeElement)) menuButton.current?.focus();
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
        onKeyDown={(event) => {
          if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
          event.preventDefault();
          setOpen(true);
          setFocusOnOpen(event.key === 'ArrowDown' ? 'first' : 'last');
        }}
      >
        Copy ▾
      </button>
      {open && (
        <div className="file-actions__menu" role="menu" ref={menu} onKeyDown={moveThroughMenu}>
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
