import type { Plugin } from 'vite';

// react-chessboard follows a new `position` in a passive effect, and takes the new placement
// only after a timer of `animationDuration`, even when that is 0. The page draws between the
// two: each step was drawn twice, first with the new last-move ring, move label and list
// highlight around the old placement of the pieces, then again with the piece moved. Here that
// effect runs before the frame is drawn, and without an animation the placement is taken at
// once, so a step is one frame that shows it whole. The build stops when the widget's code no
// longer reads as below (another version), so the change is never dropped unnoticed.

const WIDGET = /[\\/]react-chessboard[\\/]dist[\\/]index\.esm\.js$/;

// The widget's own code, as the edits find it.
const POSITION_EFFECT = '    // handle external position change\n    useEffect(() => {';
const TIMED_PLACEMENT = [
  '                setPositionDifferences(differences);',
  '                // animate external move',
  '                setIsWaitingForAnimation(true);',
  '                const newTimeout = setTimeout(() => {',
  '                    setCurrentPosition(newPosition);',
  '                    setIsWaitingForAnimation(false);',
  '                    arePremovesAllowed && attemptPremove(newPieceColour);',
  '                }, animationDuration);',
  '                previousTimeoutRef.current = newTimeout;',
].join('\n');

const EDITS: readonly { what: string; find: string; replace: string }[] = [
  {
    what: 'the effect that follows a new position',
    find: POSITION_EFFECT,
    replace: POSITION_EFFECT.replace('useEffect', 'useLayoutEffect'),
  },
  {
    what: 'the timer that takes the new placement',
    find: TIMED_PLACEMENT,
    // Without an animation the placement is taken at once; the widget's timed path is kept for the rest.
    replace: [
      '                if (animationDuration <= 0) {',
      '                    setCurrentPosition(newPosition);',
      '                    arePremovesAllowed && attemptPremove(newPieceColour);',
      '                } else {',
      TIMED_PLACEMENT,
      '                }',
    ].join('\n'),
  },
];

/** Applies the edits to the widget's module text; throws when one of them no longer fits. */
export function editBoardWidget(code: string): string {
  let out = code.replace(/\r\n/g, '\n');
  for (const edit of EDITS) {
    const at = out.indexOf(edit.find);
    if (at < 0 || out.indexOf(edit.find, at + 1) >= 0) {
      throw new Error(`react-chessboard: ${edit.what} is not where this build expects it; check vite/boardWidgetInFrame.ts against the installed version`);
    }
    out = out.slice(0, at) + edit.replace + out.slice(at + edit.find.length);
  }
  return out;
}

export function boardWidgetInFrame(): Plugin {
  return {
    name: 'board-widget-in-frame',
    enforce: 'pre',
    transform(code, id) {
      if (!WIDGET.test(id.split('?')[0])) return null;
      return { code: editBoardWidget(code), map: null };
    },
  };
}
