# Starting and stopping the local coaching service for scripts/run.sh and
# scripts/e2e.sh. Source it from the repository root after `make build`.

# The API base the program was built with (build/settings.json).
api_base() {
  node -e 'console.log(JSON.parse(require("fs").readFileSync("build/settings.json", "utf8")).apiBase)'
}

# Port of a local http address; fails for addresses that are not on this machine.
local_port() {
  node -e '
    const u = new URL(process.argv[1]);
    if (!["127.0.0.1", "localhost", "[::1]"].includes(u.hostname)) process.exit(1);
    console.log(u.port || (u.protocol === "https:" ? 443 : 80));' "$1"
}

answers() { [ "$(curl -s -o /dev/null -w '%{http_code}' "$1" 2>/dev/null)" != "000" ]; }

# own_service_port LABEL: prints the port of the program's API address for a service of the
# caller's own; fails with a message when that address is not on this machine or already answers.
own_service_port() {
  local label=$1 base port
  base=$(api_base)
  port=$(local_port "$base") || { echo "$label: the program's API ($base) is not on this machine" >&2; return 1; }
  if answers "$base"; then
    echo "$label: something already answers at $base; stop it first" >&2
    return 1
  fi
  echo "$port"
}

SERVICE_PID=""

# start_service PORT LOG [service options…]: starts it in its own process
# group and waits until it answers.
start_service() {
  local port=$1 log=$2; shift 2
  setsid npm --prefix service start --silent -- --port "$port" "$@" >"$log" 2>&1 &
  SERVICE_PID=$!
  for _ in $(seq 1 150); do
    if answers "http://127.0.0.1:$port/"; then return 0; fi
    if ! kill -0 "$SERVICE_PID" 2>/dev/null; then
      echo "coaching service failed to start:" >&2; cat "$log" >&2; SERVICE_PID=""; return 1
    fi
    sleep 0.2
  done
  echo "coaching service did not answer on port $port" >&2; stop_service; return 1
}

stop_service() {
  [ -n "$SERVICE_PID" ] || return 0
  kill -TERM -- "-$SERVICE_PID" 2>/dev/null || true
  for _ in $(seq 1 50); do kill -0 "$SERVICE_PID" 2>/dev/null || break; sleep 0.1; done
  kill -KILL -- "-$SERVICE_PID" 2>/dev/null || true
  wait "$SERVICE_PID" 2>/dev/null || true
  SERVICE_PID=""
}
