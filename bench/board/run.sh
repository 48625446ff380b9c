#!/usr/bin/env bash
# The board benchmark against a coaching service of its own on a throw-away database.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/service.sh

work=$(mktemp -d -t vcc-board-bench.XXXXXX)
cleanup() { stop_service; rm -rf "$work"; }
trap cleanup EXIT

base=$(api_base)
port=$(local_port "$base") || { echo "board bench: the program's API ($base) is not on this machine" >&2; exit 1; }
if answers "$base"; then
  echo "board bench: something already answers at $base; stop it first" >&2
  exit 1
fi
start_service "$port" "$work/service.log" --db "$work/service.sqlite" --engines 1
node bench/board/page_bench.mjs
