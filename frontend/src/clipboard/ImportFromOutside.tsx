import { useEffect, useRef, useState } from 'react';
import { AddGameDialog } from '../games/AddGameDialog';
import { useRouter } from '../shell/router';
import { dialogOpen, isTextField } from '../dialogs';
import { gameTextOf, readDroppedText } from './gameText';

type Initial = { pgn?: string; fen?: string; url?: string; error?: string };

const hasFiles = (event: DragEvent) => Array.from(event.dataTransfer?.types ?? []).includes('Files');
/** The files "Open PGN file…" offers, so a game saved as text is taken when dropped too. */
const GAME_FILE = /\.(?:pgn|txt)$/i;

/**
 * A game pasted outside a text field (Ctrl+V) or a .pgn or .txt file dropped on the window opens the
 * Add Game dialog filled in, on its "PGN / FEN" tab, or on "From URL" for a game's address;
 * Enter then imports it.
 */
export function ImportFromOutside() {
  const { push } = useRouter();
  const [initial, setInitial] = useState<Initial | null>(null);
  const [opening, setOpening] = useState(0);
  const pasteSeen = useRef(false);

  useEffect(() => {
    const offer = (text: string) => {
      const game = gameTextOf(text);
      if (!game) return;
      setInitial({ [game.kind]: game.text });
      setOpening((n) => n + 1);
    };
    const outsideFields = () => !isTextField(document.activeElement) && !dialogOpen();

    // The web view enables its paste command outside editable text only when a page asks for it.
    const onBeforePaste = (event: Event) => {
      if (outsideFields()) event.preventDefault();
    };
    const onPaste = (event: ClipboardEvent) => {
      if (!outsideFields()) return;
      pasteSeen.current = true;
      const text = event.clipboardData?.getData('text/plain') ?? '';
      event.preventDefault();
      offer(text);
    };
    // Where no paste event comes for a page without editable text, the clipboard is read directly.
    const onKeyDown = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey || event.key.toLowerCase() !== 'v') return;
      if (!outsideFields()) return;
      pasteSeen.current = false;
      setTimeout(() => {
        if (pasteSeen.current || !navigator.clipboard?.readText) return;
        navigator.clipboard.readText().then(offer, () => undefined);
      }, 0);
    };
    const onDragOver = (event: DragEvent) => {
      // Without this the web view would open a dropped file in place of the program.
      if (hasFiles(event)) event.preventDefault();
    };
    const onDrop = (event: DragEvent) => {
      if (!hasFiles(event)) return;
      event.preventDefault();
      const file = Array.from(event.dataTransfer?.files ?? []).find((f) => GAME_FILE.test(f.name));
      if (!file || dialogOpen()) return;
      readDroppedText(file).then(
        (text) => {
          setInitial({ pgn: text });
          setOpening((n) => n + 1);
        },
        (err: unknown) => {
          setInitial({ error: err instanceof Error ? err.message : 'Failed to read file' });
          setOpening((n) => n + 1);
        },
      );
    };
    document.addEventListener('beforepaste', onBeforePaste);
    document.addEventListener('paste', onPaste);
    document.addEventListener('keydown', onKeyDown);
    window.addEventListener('dragover', onDragOver);
    window.addEventListener('drop', onDrop);
    return () => {
      document.removeEventListener('beforepaste', onBeforePaste);
      document.removeEventListener('paste', onPaste);
      document.removeEventListener('keydown', onKeyDown);
      window.removeEventListener('dragover', onDragOver);
      window.removeEventListener('drop', onDrop);
    };
  }, []);

  if (!initial) return null;
  return (
    <AddGameDialog
      key={opening}
      open
      initial={initial}
      onClose={() => setInitial(null)}
      onImported={(_game, opened) => {
        if (opened) push('/');
      }}
    />
  );
}
