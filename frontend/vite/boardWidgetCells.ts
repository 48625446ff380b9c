// react-chessboard draws every square again on every move: each square, piece and coordinate
// reads the board's whole shared state, which is a new object whenever anything changes. A
// step redrew 64 squares and 32 pieces, with their drag-and-drop hooks, to change four squares.
// These edits make each square a memoised cell: it is drawn again only when what it shows
// changes (its piece, its highlight, whether its piece can be dragged, or the board's size,
// side and styles). Its handlers read the board's latest state when they run, through a ref
// that the board sets on every render, so a square left alone never acts on an old position.

/** One edit of the widget's module: the text found (exactly once) and what replaces it. */
export interface WidgetEdit {
  what: string;
  find: string;
  replace: string;
}

// The board's state the cells draw from; its objects (styles, piece drawings) are compared by content.
const CELL_HELPERS = `
const ChessboardLatestContext = createContext({ current: {} });
const CELL_LOOK = ["boardWidth", "boardOrientation", "customBoardStyle", "customDarkSquareStyle", "customLightSquareStyle",
    "customPremoveDarkSquareStyle", "customPremoveLightSquareStyle", "customDropSquareStyle", "customSquare",
    "customNotationStyle", "chessPieces", "id", "animationDuration", "arePiecesDraggable", "arePremovesAllowed"];
function sameShallow(a, b) {
    if (a === b) return true;
    if (!a || !b || typeof a !== "object" || typeof b !== "object") return false;
    const keys = Object.keys(a);
    return keys.length === Object.keys(b).length && keys.every((key) => a[key] === b[key]);
}
function useCellLook(board) {
    const kept = useRef(null);
    const look = {};
    for (const field of CELL_LOOK) look[field] = board[field];
    // An animated board moves its pieces from the shared state: every cell follows it then.
    if (board.animationDuration > 0) {
        look.currentPosition = board.currentPosition;
        look.positionDifferences = board.positionDifferences;
        look.isWaitingForAnimation = board.isWaitingForAnimation;
    }
    const fields = Object.keys(look);
    if (kept.current && fields.length === Object.keys(kept.current).length && fields.every((field) => sameShallow(kept.current[field], look[field])))
        return kept.current;
    kept.current = look;
    return look;
}
function sameCell(a, b) {
    const keys = Object.keys(a);
    return keys.length === Object.keys(b).length && keys.every((key) => key === "squareStyle" ? sameShallow(a[key], b[key]) : a[key] === b[key]);
}
const SquareCell = memo(function SquareCell({ square, squareColor, setSquares, squareHasPremove, piece, premovedPiece, squares, row, col, notation }) {
    return (jsxs(Square, { square: square, squareColor: squareColor, setSquares: setSquares, squareHasPremove: squareHasPremove, children: [piece && (jsx(Piece, { piece: piece, square: square, squares: squares })), premovedPiece && (jsx(Piece, { isPremovedPiece: true, piece: premovedPiece, square: square, squares: squares })), notation && jsx(Notation, { row: row, col: col })] }));
}, sameCell);
`;

export const CELL_EDITS: readonly WidgetEdit[] = [
  {
    what: 'the board state shared with the squares',
    find: 'const useChessboard = () => useContext(ChessboardContext);',
    replace: 'const useChessboard = () => useContext(ChessboardContext);' + CELL_HELPERS,
  },
  {
    what: 'the provider of the board state',
    find: '    return (jsx(ChessboardContext.Provider, Object.assign({ value: ChessboardProviderContextValue }, { children: children })));',
    replace: [
      '    const latestValue = useRef(ChessboardProviderContextValue);',
      '    latestValue.current = ChessboardProviderContextValue;',
      '    return (jsx(ChessboardContext.Provider, Object.assign({ value: ChessboardProviderContextValue }, { children: jsx(ChessboardLatestContext.Provider, { value: latestValue, children: children }) })));',
    ].join('\n'),
  },
  {
    what: 'the squares of the board',
    find: '    const { arePremovesAllowed, boardOrientation, boardWidth, currentPosition, id, premoves, showBoardNotation, } = useChessboard();',
    replace: [
      '    const board = useChessboard();',
      '    const { arePremovesAllowed, arePiecesDraggable, boardOrientation, boardWidth, currentPosition, customSquareStyles, id, isDraggablePiece, premoves, showBoardNotation, } = board;',
      '    const look = useCellLook(board);',
    ].join('\n'),
  },
  {
    what: 'a square with its pieces',
    find: [
      '                    return (jsxs(Square, Object.assign({ square: square, squareColor: squareColor, setSquares: setSquares, squareHasPremove: !!squareHasPremove }, { children: [!squareHasPremove && currentPosition[square] && (jsx(Piece, { piece: currentPosition[square], square: square, squares: squares })), squareHasPremoveTarget && (jsx(Piece, { isPremovedPiece: true, piece: squareHasPremoveTarget.piece, square: square, squares: squares })), showBoardNotation && jsx(Notation, { row: r, col: c })] }), `${c}${r}`));',
    ].join('\n'),
    replace: [
      '                    const piece = (!squareHasPremove && currentPosition[square]) || undefined;',
      '                    const premovedPiece = squareHasPremoveTarget ? squareHasPremoveTarget.piece : undefined;',
      '                    return (jsx(SquareCell, { square: square, squareColor: squareColor, setSquares: setSquares, squareHasPremove: !!squareHasPremove, piece: piece, premovedPiece: premovedPiece, squares: squares, row: r, col: c, notation: showBoardNotation, look: look,',
      '                        squareStyle: customSquareStyles === null || customSquareStyles === void 0 ? void 0 : customSquareStyles[square],',
      '                        draggable: !!piece && arePiecesDraggable && isDraggablePiece({ piece, sourceSquare: square }),',
      '                        premovedDraggable: !!premovedPiece && arePiecesDraggable && isDraggablePiece({ piece: premovedPiece, sourceSquare: square }) }, `${c}${r}`));',
    ].join('\n'),
  },
  {
    what: 'the square\'s reading of the board state',
    find: '    const squareRef = useRef(null);',
    replace: ['    const squareRef = useRef(null);', '    const latestBoard = useContext(ChessboardLatestContext);'].join('\n'),
  },
  {
    what: 'the square\'s board state',
    find: 'setShowPromoteDialog, } = useChessboard();',
    replace: 'setShowPromoteDialog, } = latestBoard.current;',
  },
  {
    what: 'a drop on a square',
    find: '    function handleDrop(item) {',
    replace: [
      '    function handleDrop(item) {',
      '        const { autoPromoteToQueen, handleSetPosition, handleSparePieceDrop, onPromotionCheck, setPromoteFromSquare, setPromoteToSquare, setShowPromoteDialog, } = latestBoard.current;',
    ].join('\n'),
  },
  {
    what: 'a touch moving over a square',
    find: 'onTouchMove: (e) => {',
    replace: 'onTouchMove: (e) => {\n            const { lastSquareDraggedOver, onDragOverSquare, setLastSquareDraggedOver } = latestBoard.current;',
  },
  {
    what: 'the pointer entering a square',
    find: 'onMouseOver: (e) => {',
    replace: 'onMouseOver: (e) => {\n            const { currentRightClickDown, drawNewArrow, onMouseOverSquare } = latestBoard.current;',
  },
  {
    what: 'the pointer leaving a square',
    find: 'onMouseOut: (e) => {',
    replace: 'onMouseOut: (e) => {\n            const { onMouseOutSquare } = latestBoard.current;',
  },
  {
    what: 'a button pressed on a square',
    find: 'onMouseDown: (e) => {',
    replace: 'onMouseDown: (e) => {\n            const { onRightClickDown } = latestBoard.current;',
  },
  {
    what: 'a button released on a square',
    find: 'onMouseUp: (e) => {',
    replace: 'onMouseUp: (e) => {\n            const { currentRightClickDown, onArrowDrawEnd, onRightClickUp } = latestBoard.current;',
  },
  {
    what: 'a drag entering a square, and a click on it',
    find: ['onDragEnter: () => onDragOverSquare(square), onClick: () => {', '            const piece = currentPosition[square];'].join('\n'),
    replace: [
      'onDragEnter: () => latestBoard.current.onDragOverSquare(square), onClick: () => {',
      '            const { clearArrows, currentPosition, onSquareClick } = latestBoard.current;',
      '            const piece = currentPosition[square];',
    ].join('\n'),
  },
  {
    what: 'the piece\'s reading of the board state',
    find: 'function Piece({ isPremovedPiece = false, piece, square, squares, }) {',
    replace: ['function Piece({ isPremovedPiece = false, piece, square, squares, }) {', '    const latestBoard = useContext(ChessboardLatestContext);'].join('\n'),
  },
  {
    what: 'the piece\'s board state',
    find: 'onPromotionCheck, positionDifferences, } = useChessboard();',
    replace: 'onPromotionCheck, positionDifferences, } = latestBoard.current;',
  },
  {
    what: 'the start of a piece\'s drag',
    find: 'onPieceDragBegin(piece, square);',
    replace: 'latestBoard.current.onPieceDragBegin(piece, square);',
  },
  {
    what: 'the end of a piece\'s drag',
    find: 'onPieceDragEnd(piece, square);',
    replace: [
      'const { deletePieceFromSquare, dropOffBoardAction, onPieceDragEnd, onPieceDropOffBoard } = latestBoard.current;',
      '            onPieceDragEnd(piece, square);',
    ].join('\n'),
  },
  {
    what: 'whether a piece can be dragged',
    find: 'canDrag: isDraggablePiece(',
    replace: 'canDrag: latestBoard.current.isDraggablePiece(',
  },
  {
    what: 'a click on a piece',
    find: 'onClick: () => onPieceClick(piece, square)',
    replace: 'onClick: () => latestBoard.current.onPieceClick(piece, square)',
  },
  {
    what: 'the cursor\'s inputs',
    find: '}, [square, currentPosition, arePiecesDraggable]);',
    replace: '}, [square, currentPosition, arePiecesDraggable, isDraggablePiece]);',
  },
  {
    what: 'the coordinates\' board state',
    find: 'customNotationStyle, } = useChessboard();',
    replace: 'customNotationStyle, } = useContext(ChessboardLatestContext).current;',
  },
];
