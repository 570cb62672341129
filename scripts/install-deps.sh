#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing LMV need,
# skipping those already present. Uses sudo when not run as root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qtbase5-dev libqt5serialport5-dev libqt5charts5-dev
  libmodbus-dev mbpoll
  qttranslations5-l10n fonts-noto-cjk xvfb xauth
)
# lmv-cli sample --mqtt: the client library; its tests run a broker of their
# own (mosquitto), subscribe with mosquitto_sub and make TLS certificates.
packages+=(libmosquitto-dev mosquitto mosquitto-clients openssl)

# Fuzzing (scripts/fuzz.sh): clang, and libFuzzer's runtime, which Debian 12 ships
# in libclang-rt-14-dev (only recommended by clang, so named here).
packages+=(clang libclang-rt-14-dev)

# lupdate/lrelease and their CMake module for the English translation; Qt's own
# Chinese translation (qtbase_zh_CN.qm) for Qt's dialogs.
packages+=(qttools5-dev-tools qttools5-dev qttranslations5-l10n)

# Making the .deb (dpkg-shlibdeps needs file) and checking it.
packages+=(dpkg-dev file desktop-file-utils appstream inotify-tools lintian)

missing=()
for pkg in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
