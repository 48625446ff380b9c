// Gathers what the coach needs for a question — the position's analysis, the move asked
// about, the move that led here — and composes the answer.
import { Chess } from 'chess.js';
import type { StockfishResult } from '../../../frontend/src/api/wire/analysis.js';
import { positionFeatures } from '../analysis/features.js';
import { fenKey, loadFen } from '../analysis/position.js';
import type { AnalysisServices } from '../analysis/services.js';
import { toStockfishResult } from '../analysis/stockfish-result.js';
import { findPositionAnalysis } from '../analysis/store.js';
import type { Db } from '../db/database.js';
import { composeAnswer, type AskedMove, type CoachAnswer } from './compose.js';
import { fenAt, lastMove, type MoveTreeNode, type TreePoint } from './move-tree.js';

const SAN_TOKEN = /(?:O-O(?:-O)?|[KQRBN][a-h]?[1-8]?x?[a-h][1-8]|[a-h]x[a-h][1-8](?:=?[QRBN])?|[a-h][1-8](?:=?[QRBN])?)[+#]?/g;

/** The first legal move written in the question, if any. */
export function findAskedMove(question: string, fen: string): { san: string; uci: string } | null {
  const chess = new Chess(fen);
  for (const token of question.match(SAN_TOKEN) ?? []) {
    try {
      const m = chess.move(token);
      return { san: m.san, uci: m.lan };
    } catch {
      // not a move here; try the next token
    }
  }
  return null;
}

export interface CoachRequest {
  /** The user asking; engine time is shared out between users. */
  userId: string;
  question: string;
  fen: string;
  tree: MoveTreeNode[] | null;
  rootFen: string;
  active: TreePoint;
}

export interface CoachHooks {
  /** Runs around engine work, so the client can show that tools are running. */
  thinking(on: boolean): void;
}

/** The coach's budget: deep enough to be right, short enough to answer within a second or so. */
const COACH_SEARCH = { depth: 16, movetimeMs: 700, multiPv: 3 };
const ASKED_SEARCH = { depth: 14, movetimeMs: 400, multiPv: 1 };

export async function answerQuestion(db: Db, services: AnalysisServices, req: CoachRequest, hooks: CoachHooks): Promise<CoachAnswer> {
  const { fen, tree } = req;
  loadFen(fen);
  // The question is about the board the client shows; tree points are named only when they match it.
  const activeFen = tree && (await fenAt(tree, req.rootFen, req.active));
  const point = activeFen && fenKey(activeFen) === fenKey(fen) ? req.active : null;
  const before = tree && point ? lastMove(tree, point) : null;
  const beforeFen = tree && before ? await fenAt(tree, req.rootFen, before.before) : null;
  const asked = findAskedMove(req.question, fen);

  const stored = findPositionAnalysis(db, fen);
  let analysis: StockfishResult = stored?.stockfish ?? { computed_for_fen: fen, qualitative: 'equal', score_cp: null, score_mate: null, depth: 0, lines: [] };
  let askedMove: AskedMove | null = asked && { ...asked, after: null };
  hooks.thinking(true);
  try {
    if (!stored) analysis = toStockfishResult(fen, await services.pool.search(fen, COACH_SEARCH, 'interactive', req.userId));
    if (asked && !analysis.lines.some((l) => l.move_uci === asked.uci)) {
      const chess = new Chess(fen);
      chess.move(asked.san);
      const afterFen = chess.fen();
      askedMove = { ...asked, after: toStockfishResult(afterFen, await services.pool.search(afterFen, ASKED_SEARCH, 'interactive', req.userId)) };
    }
  } finally {
    hooks.thinking(false);
  }
  return composeAnswer({
    fen,
    analysis,
    features: stored?.position_features ?? positionFeatures(fen, analysis.lines),
    point,
    previous: before && {
      san: before.san,
      point: before.before,
      analysis: beforeFen ? findPositionAnalysis(db, beforeFen)?.stockfish ?? null : null,
    },
    asked: askedMove,
  });
}

/** Splits an answer into pieces for streaming; a tag always travels whole in one piece. */
export function chunkAnswer(text: string, size = 60): string[] {
  const pieces: string[] = [];
  for (const part of text.split(/(<sequence\b[^>]*\/>|<followup\b[^>]*\/>|<boardpos\b[^>]*>.*?<\/boardpos>)/s)) {
    if (part.startsWith('<')) {
      pieces.push(part);
      continue;
    }
    let rest = part;
    while (rest.length > size) {
      const cut = rest.lastIndexOf(' ', size);
      const at = cut > 0 ? cut + 1 : size;
      pieces.push(rest.slice(0, at));
      rest = rest.slice(at);
    }
    if (rest) pieces.push(rest);
  }
  return pieces;
}
