// A small table of common openings, matched on the longest prefix of a game's first moves.

const TABLE: [eco: string, name: string, moves: string][] = [
  ['B00', "King's Pawn Opening", 'e4'],
  ['C20', "King's Pawn Game", 'e4 e5'],
  ['C40', "King's Knight Opening", 'e4 e5 Nf3'],
  ['C44', "King's Pawn Game: Nc6", 'e4 e5 Nf3 Nc6'],
  ['C50', 'Italian Game', 'e4 e5 Nf3 Nc6 Bc4'],
  ['C50', 'Italian Game: Giuoco Piano', 'e4 e5 Nf3 Nc6 Bc4 Bc5'],
  ['C53', 'Italian Game: Classical Variation', 'e4 e5 Nf3 Nc6 Bc4 Bc5 c3'],
  ['C51', 'Italian Game: Evans Gambit', 'e4 e5 Nf3 Nc6 Bc4 Bc5 b4'],
  ['C55', 'Italian Game: Two Knights Defense', 'e4 e5 Nf3 Nc6 Bc4 Nf6'],
  ['C57', 'Italian Game: Two Knights Defense, Fried Liver Attack', 'e4 e5 Nf3 Nc6 Bc4 Nf6 Ng5 d5 exd5 Nxd5 Nxf7'],
  ['C60', 'Ruy Lopez', 'e4 e5 Nf3 Nc6 Bb5'],
  ['C65', 'Ruy Lopez: Berlin Defense', 'e4 e5 Nf3 Nc6 Bb5 Nf6'],
  ['C68', 'Ruy Lopez: Exchange Variation', 'e4 e5 Nf3 Nc6 Bb5 a6 Bxc6'],
  ['C70', 'Ruy Lopez: Morphy Defense', 'e4 e5 Nf3 Nc6 Bb5 a6 Ba4'],
  ['C84', 'Ruy Lopez: Closed', 'e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7'],
  ['C45', 'Scotch Game', 'e4 e5 Nf3 Nc6 d4'],
  ['C46', 'Four Knights Game', 'e4 e5 Nf3 Nc6 Nc3 Nf6'],
  ['C42', 'Petrov Defense', 'e4 e5 Nf3 Nf6'],
  ['C41', 'Philidor Defense', 'e4 e5 Nf3 d6'],
  ['C30', "King's Gambit", 'e4 e5 f4'],
  ['C33', "King's Gambit Accepted", 'e4 e5 f4 exf4'],
  ['C23', "Bishop's Opening", 'e4 e5 Bc4'],
  ['C25', 'Vienna Game', 'e4 e5 Nc3'],
  ['C21', 'Center Game', 'e4 e5 d4 exd4'],
  ['B20', 'Sicilian Defense', 'e4 c5'],
  ['B22', 'Sicilian Defense: Alapin Variation', 'e4 c5 c3'],
  ['B23', 'Sicilian Defense: Closed', 'e4 c5 Nc3'],
  ['B27', 'Sicilian Defense', 'e4 c5 Nf3'],
  ['B50', 'Sicilian Defense', 'e4 c5 Nf3 d6'],
  ['B54', 'Sicilian Defense: Open', 'e4 c5 Nf3 d6 d4 cxd4 Nxd4'],
  ['B90', 'Sicilian Defense: Najdorf Variation', 'e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6'],
  ['B70', 'Sicilian Defense: Dragon Variation', 'e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 g6'],
  ['B30', 'Sicilian Defense: Old Sicilian', 'e4 c5 Nf3 Nc6'],
  ['B40', 'Sicilian Defense: French Variation', 'e4 c5 Nf3 e6'],
  ['C00', 'French Defense', 'e4 e6'],
  ['C01', 'French Defense: Exchange Variation', 'e4 e6 d4 d5 exd5'],
  ['C02', 'French Defense: Advance Variation', 'e4 e6 d4 d5 e5'],
  ['C03', 'French Defense: Tarrasch Variation', 'e4 e6 d4 d5 Nd2'],
  ['C10', 'French Defense: Paulsen Variation', 'e4 e6 d4 d5 Nc3'],
  ['B10', 'Caro-Kann Defense', 'e4 c6'],
  ['B12', 'Caro-Kann Defense: Advance Variation', 'e4 c6 d4 d5 e5'],
  ['B13', 'Caro-Kann Defense: Exchange Variation', 'e4 c6 d4 d5 exd5 cxd5'],
  ['B15', 'Caro-Kann Defense', 'e4 c6 d4 d5 Nc3'],
  ['B01', 'Scandinavian Defense', 'e4 d5'],
  ['B07', 'Pirc Defense', 'e4 d6 d4 Nf6'],
  ['B06', 'Modern Defense', 'e4 g6'],
  ['B02', "Alekhine's Defense", 'e4 Nf6'],
  ['D00', "Queen's Pawn Game", 'd4 d5'],
  ['D02', "Queen's Pawn Game: London System", 'd4 d5 Nf3 Nf6 Bf4'],
  ['D06', "Queen's Gambit", 'd4 d5 c4'],
  ['D20', "Queen's Gambit Accepted", 'd4 d5 c4 dxc4'],
  ['D30', "Queen's Gambit Declined", 'd4 d5 c4 e6'],
  ['D10', 'Slav Defense', 'd4 d5 c4 c6'],
  ['A40', "Queen's Pawn Game", 'd4'],
  ['A45', 'Indian Defense', 'd4 Nf6'],
  ['D00', 'London System', 'd4 d5 Bf4'],
  ['A48', 'London System', 'd4 Nf6 Nf3 g6 Bf4'],
  ['E60', "King's Indian Defense", 'd4 Nf6 c4 g6'],
  ['D80', 'Grünfeld Defense', 'd4 Nf6 c4 g6 Nc3 d5'],
  ['E20', 'Nimzo-Indian Defense', 'd4 Nf6 c4 e6 Nc3 Bb4'],
  ['E12', "Queen's Indian Defense", 'd4 Nf6 c4 e6 Nf3 b6'],
  ['E00', 'Catalan Opening', 'd4 Nf6 c4 e6 g3'],
  ['A56', 'Benoni Defense', 'd4 Nf6 c4 c5'],
  ['A80', 'Dutch Defense', 'd4 f5'],
  ['A10', 'English Opening', 'c4'],
  ['A20', "English Opening: King's English Variation", 'c4 e5'],
  ['A04', 'Zukertort Opening', 'Nf3'],
  ['A05', 'Zukertort Opening: Indian Defense', 'Nf3 Nf6'],
  ['A02', "Bird's Opening", 'f4'],
  ['A01', 'Nimzo-Larsen Attack', 'b3'],
];

const ENTRIES = TABLE.map(([eco, name, moves]) => ({ eco, name, moves: moves.split(' ') }));

/** The opening of a game from its SAN moves (from the standard start), or null when none applies. */
export function identifyOpening(sanMoves: string[]): { eco: string; name: string } | null {
  let best: (typeof ENTRIES)[number] | null = null;
  for (const e of ENTRIES) {
    if (e.moves.length > sanMoves.length || (best && e.moves.length <= best.moves.length)) continue;
    // SAN may carry check marks in one source and not the other.
    if (e.moves.every((m, i) => m === sanMoves[i].replace(/[+#]$/, ''))) best = e;
  }
  return best ? { eco: best.eco, name: best.name } : null;
}
