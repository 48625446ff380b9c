#!/usr/bin/env bash
# The analysis panels in the real program against a coaching service of its own, beside the
# service's own time for the same jobs through its HTTP API. Each side gets a fresh database,
# so neither finds the other's stored analyses.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/service.sh

work=$(mktemp -d -t vcc-analysis-bench.XXXXXX)
cleanup() { stop_service; rm -rf "$work"; }
trap cleanup EXIT

base=$(api_base)
port=$(local_port "$base") || { echo "analysis panels bench: the program's API ($base) is not on this machine" >&2; exit 1; }
if answers "$base"; then
  echo "analysis panels bench: something already answers at $base; stop it first" >&2
  exit 1
fi

start_service "$port" "$work/api.log" --db "$work/api.sqlite" --engines 1
node bench/analysis-panels/page_bench.mjs api "$work/api.json"
stop_service

start_service "$port" "$work/program.log" --db "$work/program.sqlite" --engines 1
node bench/analysis-panels/page_bench.mjs program "$work/api.json" "$work/program.log" "$port"
