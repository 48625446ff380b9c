import type { Plugin } from 'vite';
import { CELL_EDITS, type WidgetEdit } from './boardWidgetCells';

// react-chessboard is edited as it is built, so that it draws a position once:
// - It follows a new `position` in a passive effect, and takes the new placement only after a
//   timer of `animationDuration`, even when that is 0. The page draws between the two: each step
//   was drawn twice, first with the new last-move ring, move label and list highlight around the
//   old placement of the pieces, then again with the piece moved. Here that effect runs before the
//   frame is drawn, and without an animation the placement is taken at once, so a step is one
//   frame that shows it whole.
// - It draws nothing in its first pass (its drag-and-drop root waits for an effect to learn that
//   it runs in a window), and after mounting its effects store again what it already holds: the
//   placement, the pieces' drawings, the arrows, an empty list of drawn arrows. Each of those is a
//   new object, so the whole board was drawn four or five times before it was first shown. Here
//   the root draws at once and those effects keep the state they find when nothing changed.
// Each square is also drawn only when it changes (boardWidgetCells.ts).
// The build stops when the widget's code no longer reads as below (another version), so no edit
// is ever dropped unnoticed.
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

const EDITS: readonly WidgetEdit[] = [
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
      '                    // The placement shown is kept when no piece moved (the first run, on mounting).',
      '                    if (Object.keys(differences.added).length > 0 || Object.keys(differences.removed).length > 0)',
      '                        setCurrentPosition(newPosition);',
      '                    arePremovesAllowed && attemptPremove(newPieceColour);',
      '                } else {',
      TIMED_PLACEMENT,
      '                }',
    ].join('\n'),
  },
  {
    what: 'the placement kept in state',
    find: '    const [currentPosition, setCurrentPosition] = useState(convertPositionToObject(position));',
    // Without an animation a new position is placed in the render that receives it, not in a
    // second render after its effect.
    replace: [
      '    const [currentPosition, setCurrentPosition] = useState(convertPositionToObject(position));',
      '    const [placedFor, setPlacedFor] = useState(position);',
      '    if (animationDuration <= 0 && placedFor !== position) {',
      '        setPlacedFor(position);',
      '        setCurrentPosition(convertPositionToObject(position));',
      '    }',
    ].join('\n'),
  },
  {
    what: 'the colour of the last piece moved',
    find: ['                if (isDifferentFromStart(newPosition) &&', '                    lastPieceColour !== undefined) {'].join('\n'),
    // Only premoves read it: without them, following it drew the board once more on every move.
    replace: [
      '                if (!arePremovesAllowed) {',
      '                    // nothing to follow',
      '                }',
      '                else if (isDifferentFromStart(newPosition) &&',
      '                    lastPieceColour !== undefined) {',
    ].join('\n'),
  },
  {
    what: 'the drag-and-drop root that draws nothing before its effect',
    find: [
      '    const [clientWindow, setClientWindow] = useState();',
      '    const [backendSet, setBackendSet] = useState(false);',
      '    const [isMobile, setIsMobile] = useState(false);',
    ].join('\n'),
    // The page always runs in a window: what the effect would learn is known when mounting.
    replace: [
      '    const [clientWindow, setClientWindow] = useState(typeof window === "undefined" ? undefined : window);',
      '    const [backendSet, setBackendSet] = useState(typeof window !== "undefined");',
      '    const [isMobile, setIsMobile] = useState(typeof window !== "undefined" && "ontouchstart" in window);',
    ].join('\n'),
  },
  {
    what: 'the effect that takes the pieces\' drawings',
    find: [
      '    useEffect(() => {',
      '        setChessPieces(Object.assign(Object.assign({}, defaultPieces), customPieces));',
      '    }, [customPieces]);',
    ].join('\n'),
    replace: [
      '    const piecesTakenFor = useRef(customPieces);',
      '    useEffect(() => {',
      '        if (piecesTakenFor.current === customPieces) return;',
      '        piecesTakenFor.current = customPieces;',
      '        setChessPieces(Object.assign(Object.assign({}, defaultPieces), customPieces));',
      '    }, [customPieces]);',
    ].join('\n'),
  },
  {
    what: 'the arrows passed in',
    find: [
      '            setCustomArrows(',
      '            //filter out arrows which starts and ends in the same square',
      '            customArrows === null || customArrows === void 0 ? void 0 : customArrows.filter((arrow) => arrow[0] !== arrow[1]));',
    ].join('\n'),
    replace: [
      '            const next = customArrows.filter((arrow) => arrow[0] !== arrow[1]);',
      '            setCustomArrows((current) => current.length === next.length && current.every((arrow, i) => arrow[0] === next[i][0] && arrow[1] === next[i][1] && arrow[2] === next[i][2]) ? current : next);',
    ].join('\n'),
  },
  {
    what: 'the style of a piece being dragged',
    find: '        setPieceStyle((oldPieceStyle) => (Object.assign(Object.assign({}, oldPieceStyle), { opacity: isDragging ? 0 : 1 })));',
    // A piece that lands on a new square mounts there: its opacity is already right.
    replace: [
      '        const opacity = isDragging ? 0 : 1;',
      '        setPieceStyle((oldPieceStyle) => (oldPieceStyle.opacity === opacity ? oldPieceStyle : Object.assign(Object.assign({}, oldPieceStyle), { opacity })));',
    ].join('\n'),
  },
  {
    what: 'the return of a piece to its own square',
    find: '            setPieceStyle((oldPieceStyle) => (Object.assign(Object.assign({}, oldPieceStyle), { transform: `translate(${0}px, ${0}px)`, transition: `transform ${0}ms` })));',
    // Every piece ran this after every move; one never moved away is already where it belongs.
    replace: [
      '            setPieceStyle((oldPieceStyle) => (!oldPieceStyle.transform || oldPieceStyle.transform === "translate(0px, 0px)"',
      '                ? oldPieceStyle',
      '                : Object.assign(Object.assign({}, oldPieceStyle), { transform: `translate(${0}px, ${0}px)`, transition: `transform ${0}ms` })));',
    ].join('\n'),
  },
  {
    what: 'the cursor over a piece',
    find: [
      '        setPieceStyle((oldPieceStyle) => (Object.assign(Object.assign({}, oldPieceStyle), { cursor: arePiecesDraggable && isDraggablePiece({ piece, sourceSquare: square })',
      '                ? "-webkit-grab"',
      '                : "default" })));',
    ].join('\n'),
    // Every piece ran this after every move too: its style is kept when the cursor stays.
    replace: [
      '        const cursor = arePiecesDraggable && isDraggablePiece({ piece, sourceSquare: square }) ? "-webkit-grab" : "default";',
      '        setPieceStyle((oldPieceStyle) => (oldPieceStyle.cursor === cursor ? oldPieceStyle : Object.assign(Object.assign({}, oldPieceStyle), { cursor })));',
    ].join('\n'),
  },
  {
    what: 'the clearing of the drawn arrows',
    find: ['    function clearArrows() {', '        setArrows([]);'].join('\n'),
    replace: ['    function clearArrows() {', '        setArrows((current) => (current.length === 0 ? current : []));'].join('\n'),
  },
];

/** Applies the edits to the widget's module text; throws when one of them no longer fits. */
export function editBoardWidget(code: string): string {
  let out = code.replace(/\r\n/g, '\n');
  for (const edit of [...EDITS, ...CELL_EDITS]) {
    const at = out.indexOf(edit.find);
    if (at < 0 || out.indexOf(edit.find, at + 1) >= 0) {
      throw new Error(`react-chessboard: ${edit.what} is not where this build expects it; check vite/boardWidgetInFrame.ts and vite/boardWidgetCells.ts against the installed version`);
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
