#!/usr/bin/env bash
# End-to-end tests of the real program under Xvfb (e2e/tests/, node --test).
# A coaching service on a throw-away database answers at the program's API
# address for tests that need one (VCC_SERVICE_URL).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/service.sh

export VCC_BINARY="${VCC_BINARY:-$PWD/build/veltrane-chess-coach}"
export DBUS_SESSION_BUS_ADDRESS=disabled: NO_AT_BRIDGE=1
[ -x "$VCC_BINARY" ] || { echo "e2e: $VCC_BINARY is missing; run make build" >&2; exit 1; }
mkdir -p e2e/artifacts

work=$(mktemp -d -t vcc-e2e.XXXXXX)
cleanup() { stop_service; rm -rf "$work"; }
trap cleanup EXIT

base=$(api_base)
if [ -f service/src/main.ts ] && port=$(local_port "$base"); then
  if answers "$base"; then
    echo "e2e: something already answers at $base; stop it first (the tests need their own service)" >&2
    exit 1
  fi
  # Lichess requests go to a local stand-in, which a test starts on that port when it needs one;
  # the other chess sites are sent there too, so no test ever reaches a public site.
  export VCC_FAKE_LICHESS_URL="http://127.0.0.1:8792"
  # Its download site is where update tests publish releases.
  export VCC_DOWNLOADS_DIR="$work/downloads"
  mkdir -p "$VCC_DOWNLOADS_DIR"
  start_service "$port" "$work/service.log" --db "$work/service.sqlite" --engines 1 --lichess-url "$VCC_FAKE_LICHESS_URL" \
    --chessdotcom-url "$VCC_FAKE_LICHESS_URL" --chessdotcom-web-url "$VCC_FAKE_LICHESS_URL" --chessgames-url "$VCC_FAKE_LICHESS_URL" \
    --downloads "$VCC_DOWNLOADS_DIR" --answer-pace-ms 120
  export VCC_SERVICE_URL="$base"
fi

# Optional arguments name single test files; by default every test runs.
node --test --test-concurrency=1 "${@:-e2e/tests/}"
