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

port=$(own_service_port "analysis panels bench")

start_service "$port" "$work/api.log" --db "$work/api.sqlite" --engines 1
node bench/analysis-panels/page_bench.mjs api "$work/api.json"
stop_service

start_service "$port" "$work/program.log" --db "$work/program.sqlite" --engines 1
node bench/analysis-panels/page_bench.mjs program "$work/api.json" "$work/program.log" "$port"
