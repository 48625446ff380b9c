#!/usr/bin/env bash
# Release benchmark: the Release build (as packaged, automation off) beside the
# development build (make build): binary size, stripped and as built, the
# package's size, and time from process start to the page's first drawn
# content. Figures are printed, never asserted. RUNS (default 5) runs of each,
# alternating; medians. Needs `make build` first; makes the Release build in
# $RELEASE_DIR (default build-release) when it is missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
RUNS=${RUNS:-5}
RELEASE_DIR=${RELEASE_DIR:-build-release}

dev=build/veltrane-chess-coach
release=$RELEASE_DIR/veltrane-chess-coach
[ -x "$dev" ] || { echo "bench: $dev is missing; run make build" >&2; exit 1; }
if [ -f "$RELEASE_DIR/CMakeCache.txt" ]; then
  cmake --build "$RELEASE_DIR" --target veltrane-chess-coach -j"${JOBS:-2}" >/dev/null
else
  make --no-print-directory package RELEASE_DIR="$RELEASE_DIR" >/dev/null
fi
cmake --build build --target bench_host_paint_watch -j2 >/dev/null

display=""
for n in $(seq 9170 9179); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "bench: no free display in 9170-9179" >&2; exit 1; }
work=$(mktemp -d -t vcc-bench-release.XXXXXX)
Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

export DISPLAY=":$display" HOME="$work" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export XDG_CONFIG_HOME="$work/config" DBUS_SESSION_BUS_ADDRESS=disabled: NO_AT_BRIDGE=1

measure() {  # measure <name> <program>: appends the first-paint time to $work/<name>
  local line
  # The programs' own console output goes to a log, shown only on failure.
  line=$(build/bench_host_paint_watch 0 "$2" 2>>"$work/$1.log") ||
    { echo "bench: $1 showed nothing: $line" >&2; tail -20 "$work/$1.log" >&2; exit 1; }
  sed -E 's/.*first_paint_ms=([0-9]+).*/\1/' <<<"$line" >>"$work/$1"
}

for _ in $(seq 1 "$RUNS"); do
  measure release "$release"
  measure dev "$dev"
done

median() { sort -n "$work/$1" | awk '{v[NR]=$1} END {print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a/b}'; }
stripped() { strip -o "$work/s" "$1" && stat -c %s "$work/s"; }

release_paint=$(median release); dev_paint=$(median dev)
release_size=$(stat -c %s "$release"); dev_size=$(stat -c %s "$dev")
release_stripped=$(stripped "$release"); dev_stripped=$(stripped "$dev")
deb=$(ls -t "$RELEASE_DIR"/veltrane-chess-coach_*.deb 2>/dev/null | head -1 || true)

echo "release benchmark: medians of $RUNS runs each"
printf '%-34s %12s %12s %7s\n' "" "release" "development" "ratio"
printf '%-34s %12s %12s %7s\n' "start to first paint (ms)" "$release_paint" "$dev_paint" "$(ratio "$release_paint" "$dev_paint")"
printf '%-34s %12s %12s %7s\n' "binary size, as built (bytes)" "$release_size" "$dev_size" "$(ratio "$release_size" "$dev_size")"
printf '%-34s %12s %12s %7s\n' "binary size, stripped (bytes)" "$release_stripped" "$dev_stripped" \
  "$(ratio "$release_stripped" "$dev_stripped")"
[ -n "$deb" ] && printf '%-34s %12s\n' "Debian package (bytes)" "$(stat -c %s "$deb")"
echo "the package installs the stripped release binary"
