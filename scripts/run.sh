#!/usr/bin/env bash
# Installs what is missing, builds, starts the simulated sensor and runs LMV.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build

link="${TMPDIR:-/tmp}/lmv-sim/ttyLMV0"
mkdir -p "$(dirname "$link")"
sim_in=$(mktemp -u)
mkfifo "$sim_in"
build/tools/lmv-sim/lmv-sim --link "$link" <"$sim_in" &
sim_pid=$!
exec 3>"$sim_in"   # keeps the simulator's input open while LMV runs
rm -f "$sim_in"
trap 'exec 3>&-; kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true' EXIT

echo "Simulated sensor on $link — type this path into the 串口 box and press 打开串口."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running LMV under Xvfb (nothing will be visible)."
  xvfb-run -a build/lmv
else
  build/lmv
fi
