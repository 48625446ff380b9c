#!/usr/bin/env bash
# Host benchmark: time from process start to the page's first drawn content,
# idle memory (host process and its web processes) and binary size, each
# beside the floor measured in the same run: a bare WebKitGTK window program
# (bench/host/floor.cpp) that loads the same built page from disk.
# Figures are printed, never asserted. RUNS (default 5) runs of each,
# alternating; medians. Needs `make build` first.
set -euo pipefail
cd "$(dirname "$0")/../.."
RUNS=${RUNS:-5}
IDLE=${IDLE:-3}

cmake --build build --target bench_host_floor bench_host_paint_watch -j2 >/dev/null
app=build/veltrane-chess-coach
floor=build/bench_host_floor
# The page as this build folder built it.
page_dir=$(sed -n 's/^VCC_FRONTEND_DIST:PATH=//p' build/CMakeCache.txt)
page=$page_dir/index.html

display=""
for n in $(seq 9190 9199); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "bench: no free display in 9190-9199" >&2; exit 1; }
work=$(mktemp -d -t vcc-bench-host.XXXXXX)
Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

export DISPLAY=":$display" HOME="$work" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export DBUS_SESSION_BUS_ADDRESS=disabled: NO_AT_BRIDGE=1

measure() {  # measure <name> <program> [args...]: appends "paint host web" to $work/<name>
  local name=$1; shift
  local line
  line=$(build/bench_host_paint_watch "$IDLE" "$@") || { echo "bench: $name showed nothing: $line" >&2; exit 1; }
  sed -E 's/[a-z_]+=//g' <<<"$line" >>"$work/$name"
}

for _ in $(seq 1 "$RUNS"); do
  measure app "$app"
  measure floor "$floor" "$page"
done

median() {  # median <name> <column>
  cut -d' ' -f"$2" "$work/$1" | sort -n | awk '{v[NR]=$1} END {print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a/b}'; }
stripped() { strip -o "$work/s" "$1" && stat -c %s "$work/s"; }

app_paint=$(median app 1); floor_paint=$(median floor 1)
app_host=$(median app 2); floor_host=$(median floor 2)
app_web=$(median app 3); floor_web=$(median floor 3)
app_total=$((app_host + app_web)); floor_total=$((floor_host + floor_web))
app_size=$(stripped "$app"); floor_size=$(stripped "$floor")
page_size=$(du -sb "$page_dir" | cut -f1)

echo "host benchmark: medians of $RUNS runs each, memory after ${IDLE} s idle (PSS)"
printf '%-34s %12s %12s %7s\n' "" "app" "floor" "ratio"
printf '%-34s %12s %12s %7s\n' "start to first paint (ms)" "$app_paint" "$floor_paint" "$(ratio "$app_paint" "$floor_paint")"
printf '%-34s %12s %12s %7s\n' "host process memory (KiB)" "$app_host" "$floor_host" "$(ratio "$app_host" "$floor_host")"
printf '%-34s %12s %12s %7s\n' "web processes memory (KiB)" "$app_web" "$floor_web" "$(ratio "$app_web" "$floor_web")"
printf '%-34s %12s %12s %7s\n' "total idle memory (KiB)" "$app_total" "$floor_total" "$(ratio "$app_total" "$floor_total")"
printf '%-34s %12s %12s\n' "binary size, stripped (bytes)" "$app_size" "$floor_size"
printf '%-34s %12s %12s %7s\n' "binary + page on disk (bytes)" "$app_size" "$((floor_size + page_size))" \
  "$(ratio "$app_size" "$((floor_size + page_size))")"
echo "targets: start and idle memory within 1.2x of the floor"
