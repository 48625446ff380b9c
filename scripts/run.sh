#!/usr/bin/env bash
# Starts the local coaching service (when the repository has one and nothing
# answers at the program's API address yet), then the program. The service
# stops when the program ends. Arguments go to the program (an app link).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/service.sh

app=build/veltrane-chess-coach
[ -x "$app" ] || { echo "run: $app is missing; run make build" >&2; exit 1; }
trap stop_service EXIT

base=$(api_base)
if [ -f service/src/main.ts ]; then
  if port=$(local_port "$base"); then
    if answers "$base"; then
      echo "run: a service already answers at $base; using it"
    else
      log=$(mktemp -t vcc-service.XXXXXX.log)
      echo "run: starting the coaching service on port $port (log: $log)"
      start_service "$port" "$log"
    fi
  else
    echo "run: the program talks to $base; no local service started"
  fi
fi

status=0
"$app" "$@" || status=$?
exit "$status"
