// The session as one PGN text: the game's headers, the whole tree with the coach's lines,
// and each answer as a comment at the position it was asked about.
import { EMPTY_MOVE_TREE, findPosition, rootFenFromPgn, writePgn, type PgnComment } from '../chess';
import { graftSequences, splitAnswer } from '../coaching/tags';
import type { BoardState, ChatMessage } from '../store/types';

const TAG_PAIR = /\s*\[\s*(\w+)\s+"((?:[^"\\]|\\.)*)"\s*\]/y;

/** The tag pairs at the start of a PGN text, in order, values unescaped. */
export function pgnTags(pgn: string | null | undefined): [string, string][] {
  const tags: [string, string][] = [];
  if (!pgn) return tags;
  const pair = new RegExp(TAG_PAIR);
  for (let match = pair.exec(pgn); match; match = pair.exec(pgn)) tags.push([match[1], match[2].replace(/\\(.)/g, '$1')]);
  return tags;
}

/** An answer's text with its chips as the words they show and its other enrichments left out. */
export function answerText(message: ChatMessage): string {
  const chips = new Map<string, string>();
  for (const enrichment of message.enrichments ?? []) if (enrichment.type === 'boardpos') chips.set(enrichment.id, enrichment.displayText);
  return splitAnswer(message.content)
    .map((piece) => (piece.kind === 'text' ? piece.text : (chips.get(piece.id) ?? '')))
    .join('')
    .trim();
}

/** The session's PGN: every variation, the coach's sequences as variations and answers as comments. */
export function sessionPgn(board: BoardState, messages: readonly ChatMessage[]): string {
  const rootFen = rootFenFromPgn(board.pgn);
  const answers = messages.filter((m) => m.role === 'assistant' && m.content.trim() !== '');
  const { tree } = graftSequences(board.moveTree ?? EMPTY_MOVE_TREE, rootFen, answers.map((m) => ({ contextFen: m.contextFen ?? '', enrichments: m.enrichments ?? [] })));
  const comments: PgnComment[] = [];
  for (const message of answers) {
    const text = answerText(message);
    if (!text) continue;
    const point = message.contextFen ? findPosition(tree, message.contextFen, rootFen) : null;
    // An answer about a position outside the tree still travels with the game, naming its position.
    if (point) comments.push({ point, text });
    else comments.push({ point: { nodeId: 0, moveIndex: -1 }, text: message.contextFen ? `(${message.contextFen}) ${text}` : text });
  }
  return writePgn({ headers: pgnTags(board.pgn), tree, rootFen, comments });
}

/** A file name from the game's players, or the session's date when they are unknown. */
export function suggestedFileName(board: BoardState, now: Date = new Date()): string {
  const tags = new Map(pgnTags(board.pgn));
  const known = (name: string) => {
    const value = tags.get(name)?.trim();
    return value && value !== '?' ? value : null;
  };
  const white = known('White');
  const black = known('Black');
  if (white && black) return `${white} vs ${black}`;
  return `analysis ${now.toISOString().slice(0, 10)}`;
}
