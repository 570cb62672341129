#!/usr/bin/env bash
# Makes the .deb from a built tree, checks what it holds and declares, unpacks
# it into a temporary root and starts the unpacked program there, as a user
# with an empty home would.
# Usage: check-deb.sh BUILD_DIR VERSION LAYOUT_TEST_PROGRAM
set -euo pipefail
build=$1 version=$2 layout_test=$3

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
quietly() { "$@" >"$work/out.log" 2>&1 || { cat "$work/out.log"; fail "$*"; }; }

quietly cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/deb"
deb=$work/deb/lmv_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb") in: $(ls "$work/deb")"

# What the package holds.
listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in usr/bin/lmv usr/share/lmv/products/lmv.json \
  usr/share/applications/com.korvu.lmv.desktop usr/share/metainfo/com.korvu.lmv.metainfo.xml \
  usr/share/icons/hicolor/256x256/apps/lmv.png usr/share/icons/hicolor/scalable/apps/lmv.svg \
  usr/share/man/man1/lmv.1.gz usr/bin/lmv-cli usr/share/man/man1/lmv-cli.1.gz \
  usr/lib/systemd/system/lmv-sample@.service usr/share/doc/lmv/examples/lmv-sample.conf; do
  grep -qxF "./$file" <<<"$listing" || fail "the package lacks /$file"
done
if grep -q lmv-sim <<<"$listing"; then fail "the simulator is in the package"; fi

# What it declares: libraries found by dpkg-shlibdeps, not the simulator's.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt5widgets5 libqt5serialport5 libqt5charts5 libmosquitto1 adduser; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
if grep -q libmodbus <<<"$depends"; then fail "Depends names libmodbus: $depends"; fi
# Read whole first: grep -q would stop at its match and fail the pipe.
description=$(dpkg-deb -f "$deb" Description)
grep -q 'usermod -aG dialout' <<<"$description" || fail "the description does not say how to get serial access"

# The stations' user comes and goes with the package's scripts.
control=$work/control
dpkg-deb -e "$deb" "$control"
grep -q 'adduser --system --group --home /var/lib/lmv' "$control/postinst" || fail "postinst makes no user lmv"
grep -q 'adduser lmv dialout' "$control/postinst" || fail "postinst does not put lmv in dialout"
grep -q 'deluser --system' "$control/postrm" || fail "postrm does not remove lmv on purge"

# Debian's own checker: an error fails, warnings are shown here.
lintian_status=0
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || lintian_status=$?
grep -v 'running with root privileges' "$work/lintian.log" || true
grep -q '^E: ' "$work/lintian.log" && fail "lintian found errors in $(basename "$deb")"
[ "$lintian_status" -eq 0 ] || fail "lintian ended with status $lintian_status"

root=$work/root
dpkg-deb -x "$deb" "$root"
quietly desktop-file-validate "$root/usr/share/applications/com.korvu.lmv.desktop"
# Offered for CSV files (not made their default): the recordings open in the viewer.
grep -qx 'MimeType=text/csv;' "$root/usr/share/applications/com.korvu.lmv.desktop" ||
  fail "the desktop entry does not offer lmv for CSV files"
grep -qx 'Exec=lmv %F' "$root/usr/share/applications/com.korvu.lmv.desktop" ||
  fail "the desktop entry does not pass the files to lmv"
quietly appstreamcli validate --no-net "$root/usr/share/metainfo/com.korvu.lmv.metainfo.xml"

# A user with an empty home and no display.
export HOME=$work/home QT_QPA_PLATFORM=offscreen
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Watch the unpacked tree: the program must read its packaged product and
# write nothing there.
inotifywait -m -r -e open,create --format '%w%f %e' "$root" >"$work/events" 2>"$work/watch.log" &
pids+=($!)
for _ in $(seq 100); do grep -q 'Watches established' "$work/watch.log" && break; sleep 0.05; done
grep -q 'Watches established' "$work/watch.log" || fail "inotifywait: $(cat "$work/watch.log")"

"$root/usr/bin/lmv" >"$work/lmv.log" 2>&1 &
lmv=$!
pids+=("$lmv")
product=$root/usr/share/lmv/products/lmv.json
for _ in $(seq 100); do grep -qxF "$product OPEN" "$work/events" && break; sleep 0.1; done
grep -qxF "$product OPEN" "$work/events" || fail "lmv did not read $product: $(cat "$work/lmv.log")"
sleep 1 # the window is up by now
kill -0 "$lmv" 2>/dev/null || fail "lmv did not keep running: $(cat "$work/lmv.log")"
kill "$lmv"
wait "$lmv" 2>/dev/null || true
if grep ' CREATE' "$work/events"; then fail "lmv wrote inside the installed tree"; fi

# The service unit as systemd reads it, and the example configuration as
# lmv-cli reads it: every key known and every value valid, so that the run
# gets as far as the serial port that is not there (exit 1, not the usage
# error 2).
unit=$root/usr/lib/systemd/system/lmv-sample@.service
grep -qx 'ExecStart=/usr/bin/lmv-cli sample --config /etc/lmv/%i.conf' "$unit" || fail "the unit's ExecStart"
grep -qx 'SupplementaryGroups=dialout' "$unit" || fail "the unit's service is not in dialout"
grep -qx 'Restart=on-failure' "$unit" || fail "the unit does not restart on failure"
if command -v systemd-analyze >/dev/null; then
  sed "s|^ExecStart=/usr/bin/lmv-cli|ExecStart=$root/usr/bin/lmv-cli|" "$unit" >"$work/lmv-sample@test.service"
  quietly systemd-analyze verify --man=no "$work/lmv-sample@test.service"
fi
echo secret >"$work/password"
# Nothing listens on port 1: no broker of this machine gets a status.
sed -e "s|^port = .*|port = $work/no-such-port|" -e "s|^mqtt-password-file = .*|mqtt-password-file = $work/password|" \
  -e "s|@broker.plant.example:1883/|@127.0.0.1:1/|" \
  "$root/usr/share/doc/lmv/examples/lmv-sample.conf" >"$work/station.conf"
example_status=0
"$root/usr/bin/lmv-cli" sample --config "$work/station.conf" >"$work/example.log" 2>&1 || example_status=$?
[ "$example_status" -eq 1 ] && grep -q 'no-such-port' "$work/example.log" ||
  fail "the example configuration (status $example_status): $(cat "$work/example.log")"

# The window code run from the installed layout: products found, logs placed.
cp "$layout_test" "$root/usr/bin/"
"$root/usr/bin/$(basename "$layout_test")" -v1 || fail "the window in the installed layout"
