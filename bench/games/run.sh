#!/usr/bin/env bash
# The game library benchmark against a coaching service of its own on a throw-away database,
# whose Lichess is a local stand-in that the benchmark serves.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/service.sh

work=$(mktemp -d -t vcc-games-bench.XXXXXX)
cleanup() { stop_service; rm -rf "$work"; }
trap cleanup EXIT

port=$(own_service_port "games bench")
export VCC_BENCH_LICHESS_URL="http://127.0.0.1:8793"
start_service "$port" "$work/service.log" --db "$work/service.sqlite" --engines 1 --lichess-url "$VCC_BENCH_LICHESS_URL"
node bench/games/page_bench.mjs
