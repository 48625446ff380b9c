// Finished engine results kept in the database, so a position or game is analysed once.
import { createHash } from 'node:crypto';
import type { GameAnalysisResult, PositionFeatures, StockfishResult } from '../../../frontend/src/api/wire/analysis.js';
import type { Db } from '../db/database.js';
import { nowIso } from '../data/ids.js';
import { gameKey } from './game.js';
import { fenKey } from './position.js';

export interface StoredPosition {
  stockfish: StockfishResult;
  position_features: PositionFeatures;
}

/** Names a game's text in storage; the same game whatever its spacing. */
export const gameHash = (pgn: string) => createHash('sha256').update(gameKey(pgn)).digest('hex');

/** The deep analysis of a position, when it has had one. */
export function findPositionAnalysis(db: Db, fen: string): StoredPosition | undefined {
  const row = db.prepare('SELECT result FROM position_analyses WHERE fen_key = ?').get(fenKey(fen)) as
    | { result: string }
    | undefined;
  return row && (JSON.parse(row.result) as StoredPosition);
}

/** Keeps the deepest result of a position. */
export function savePositionAnalysis(db: Db, fen: string, result: StoredPosition): void {
  db.prepare(
    `INSERT INTO position_analyses (fen_key, depth, result, created_at) VALUES (?, ?, ?, ?)
     ON CONFLICT (fen_key) DO UPDATE SET depth = excluded.depth, result = excluded.result, created_at = excluded.created_at
     WHERE excluded.depth >= position_analyses.depth`,
  ).run(fenKey(fen), result.stockfish.depth, JSON.stringify(result), nowIso());
}

export function findGameAnalysis(db: Db, pgn: string): GameAnalysisResult | undefined {
  return findGameAnalysisByHash(db, gameHash(pgn));
}

export function findGameAnalysisByHash(db: Db, hash: string): GameAnalysisResult | undefined {
  const row = db.prepare('SELECT result FROM game_analyses WHERE pgn_hash = ?').get(hash) as { result: string } | undefined;
  return row && (JSON.parse(row.result) as GameAnalysisResult);
}

export function saveGameAnalysis(db: Db, pgn: string, result: GameAnalysisResult): void {
  db.prepare('INSERT OR REPLACE INTO game_analyses (pgn_hash, result, created_at) VALUES (?, ?, ?)').run(
    gameHash(pgn), JSON.stringify(result), nowIso(),
  );
}
