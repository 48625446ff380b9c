#!/usr/bin/env bash
# The streamed-answer benchmark: the program against a coaching service of its own on a
# throw-away database, behind a small stand-in server on the program's API address that
# streams the benchmark's answer and passes every other request on to the service.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/service.sh

work=$(mktemp -d -t vcc-answer-bench.XXXXXX)
cleanup() { stop_service; rm -rf "$work"; }
trap cleanup EXIT

port=$(own_service_port "answer stream bench")
service_port=$(node -e '
  const s = require("net").createServer().listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); });')
start_service "$service_port" "$work/service.log" --db "$work/service.sqlite" --engines 1
node bench/answer-stream/page_bench.mjs "$port" "$service_port"
