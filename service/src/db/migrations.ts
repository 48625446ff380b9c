// Schema history. Each entry moves the database one version forward; never edit a
// released entry, append a new one.
export const MIGRATIONS: readonly string[] = [
  `
  CREATE TABLE users (
    id TEXT PRIMARY KEY,
    email TEXT NOT NULL UNIQUE COLLATE NOCASE,
    password_hash TEXT,
    google_subject TEXT UNIQUE,
    google_email TEXT,
    discord_bot_enabled INTEGER,
    show_onboarding_wizard INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL
  );

  CREATE TABLE access_tokens (
    token_hash BLOB PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    created_at TEXT NOT NULL
  );
  CREATE INDEX access_tokens_user ON access_tokens(user_id);

  -- Google sign-in stand-in: consent requests waiting in the browser, and link grants
  -- waiting for the signed-in app to claim them.
  CREATE TABLE google_consents (
    state_hash BLOB PRIMARY KEY,
    source TEXT NOT NULL,
    expires_at INTEGER NOT NULL
  );
  CREATE TABLE google_link_grants (
    grant_hash BLOB PRIMARY KEY,
    google_subject TEXT NOT NULL,
    google_email TEXT NOT NULL,
    expires_at INTEGER NOT NULL
  );

  CREATE TABLE linked_accounts (
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    platform TEXT NOT NULL,
    followed INTEGER NOT NULL,
    position INTEGER NOT NULL,
    username TEXT NOT NULL,
    PRIMARY KEY (user_id, platform, followed, username)
  );

  CREATE TABLE games (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    source TEXT NOT NULL,
    external_game_id TEXT,
    external_game_type TEXT,
    white_player TEXT,
    black_player TEXT,
    result TEXT,
    played_at TEXT,
    time_control TEXT,
    pgn TEXT NOT NULL,
    pgn_hash TEXT NOT NULL,
    is_self INTEGER NOT NULL,
    player_color TEXT,
    -- The site account the game came through (synchronisation); null for games added by hand.
    account_platform TEXT,
    account_username TEXT,
    created_at TEXT NOT NULL,
    sort_time TEXT NOT NULL
  );
  CREATE UNIQUE INDEX games_external ON games(user_id, source, external_game_id) WHERE external_game_id IS NOT NULL;
  CREATE UNIQUE INDEX games_imported ON games(user_id, pgn_hash) WHERE external_game_id IS NULL;
  CREATE INDEX games_user_order ON games(user_id, sort_time DESC);

  CREATE TABLE coaching_sessions (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    game_id TEXT REFERENCES games(id) ON DELETE SET NULL,
    name TEXT,
    status TEXT NOT NULL,
    root_fen TEXT NOT NULL,
    root_pgn TEXT,
    traversed_fens TEXT NOT NULL DEFAULT '[]',
    board_orientation TEXT,
    share_token TEXT UNIQUE,
    share_enabled INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
  );
  CREATE INDEX coaching_sessions_user ON coaching_sessions(user_id);
  CREATE INDEX coaching_sessions_game ON coaching_sessions(game_id);

  CREATE TABLE conversation_threads (
    id TEXT PRIMARY KEY,
    session_id TEXT NOT NULL REFERENCES coaching_sessions(id) ON DELETE CASCADE,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    context_fen TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
  );
  CREATE INDEX conversation_threads_session ON conversation_threads(session_id);

  CREATE TABLE chat_messages (
    id TEXT PRIMARY KEY,
    thread_id TEXT NOT NULL REFERENCES conversation_threads(id) ON DELETE CASCADE,
    role TEXT NOT NULL,
    content TEXT NOT NULL,
    context_fen TEXT,
    sequence_registry TEXT,
    feedback TEXT,
    feedback_note TEXT,
    created_at TEXT NOT NULL
  );
  CREATE INDEX chat_messages_thread ON chat_messages(thread_id);
  `,
  `
  -- Engine results, shared by every user: a position by its key (the first four FEN
  -- fields), a game by a hash of its text.
  CREATE TABLE position_analyses (
    fen_key TEXT PRIMARY KEY,
    depth INTEGER NOT NULL,
    result TEXT NOT NULL,
    created_at TEXT NOT NULL
  );
  CREATE TABLE game_analyses (
    pgn_hash TEXT PRIMARY KEY,
    result TEXT NOT NULL,
    created_at TEXT NOT NULL
  );
  `,
  `
  -- The Google sign-in stand-in's own accounts: each address gets a password (scrypt hash)
  -- the first time it is used, and every later use must give it.
  CREATE TABLE google_identities (
    subject TEXT PRIMARY KEY,
    secret_hash TEXT NOT NULL,
    created_at TEXT NOT NULL
  );
  `,
];
