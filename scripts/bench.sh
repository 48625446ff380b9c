#!/usr/bin/env bash
# Runs the benchmarks; each prints its figures beside a baseline measured in
# the same run. `scripts/bench.sh host relay chess service analysis analysis-panels board board-keys games release answers answer-stream` picks some.
set -euo pipefail
cd "$(dirname "$0")/.."
export DBUS_SESSION_BUS_ADDRESS=disabled: NO_AT_BRIDGE=1
# The page benchmarks drive the program under automation, which keeps the view composited for
# WebDriver's screenshots; they measure the drawing a user's program picks on this machine
# instead: on the CPU where there is no GPU render node.
if [ -z "${VCC_PAGE_RENDERING:-}" ]; then
  if compgen -G '/dev/dri/renderD*' >/dev/null; then VCC_PAGE_RENDERING=gpu; else VCC_PAGE_RENDERING=cpu; fi
fi
export VCC_PAGE_RENDERING
echo "page rendering: $VCC_PAGE_RENDERING"

run() {
  echo "== $1"
  case $1 in
    host) bench/host/run.sh ;;
    relay)
      cmake --build build --target relay_bench -j2 >/dev/null
      build/bench/relay/relay_bench
      node bench/relay/page_bench.mjs ;;
    chess) npm --prefix frontend run --silent bench ;;
    service) npm --prefix service run --silent bench ;;
    analysis) npm --prefix service run --silent bench:analysis ;;
    analysis-panels) bench/analysis-panels/run.sh ;;
    board) bench/board/run.sh ;;
    board-keys) bench/board/run.sh held_keys.mjs ;;
    games) bench/games/run.sh ;;
    release) bench/release/run.sh ;;
    answers) (cd frontend && node --import tsx ../bench/answers/bench.ts) ;;
    answer-stream) bench/answer-stream/run.sh ;;
    *) echo "bench: unknown benchmark $1" >&2; exit 2 ;;
  esac
}

for name in "${@:-host relay chess service analysis analysis-panels board board-keys games release answers answer-stream}"; do
  for one in $name; do run "$one"; done
done
