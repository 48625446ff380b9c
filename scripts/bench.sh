#!/usr/bin/env bash
# Runs the benchmarks; each prints its figures beside a baseline measured in
# the same run.
set -euo pipefail
cd "$(dirname "$0")/.."

bench/host/run.sh
