#!/usr/bin/env bash
# Installs what is missing, builds the program and the simulated sensor (and
# nothing else), starts the sensor and runs LMV. With --sim-log the sensor
# prints every request and answer to this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
sim_args=(--quiet)
if [ "${1:-}" = "--sim-log" ]; then
  sim_args=()
fi
scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target lmv lmv-sim

link="${TMPDIR:-/tmp}/lmv-sim/ttyLMV0"
mkdir -p "$(dirname "$link")"
sim_in=$(mktemp -u)
mkfifo "$sim_in"
build/tools/lmv-sim/lmv-sim --link "$link" "${sim_args[@]}" <"$sim_in" &
sim_pid=$!
exec 3>"$sim_in"   # keeps the simulator's input open while LMV runs
rm -f "$sim_in"
trap 'exec 3>&-; kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true' EXIT

echo "Simulated sensor on $link — type this path into the 串口 box and press 打开串口 (or Enter)."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running LMV under Xvfb (nothing will be visible)."
  xvfb-run -a build/lmv
else
  build/lmv
fi
