#!/usr/bin/env bash
# A board benchmark (page_bench.mjs, or the script named) against a coaching service of its own on a throw-away database.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/service.sh

work=$(mktemp -d -t vcc-board-bench.XXXXXX)
cleanup() { stop_service; rm -rf "$work"; }
trap cleanup EXIT

port=$(own_service_port "board bench")
start_service "$port" "$work/service.log" --db "$work/service.sqlite" --engines 1
node "bench/board/${1:-page_bench.mjs}"
