#!/usr/bin/env bash
# Debian packages the build and the tests need; sourced by run.sh and test.sh.

BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-serialport-dev qt6-charts-dev libqt6opengl6-dev qt6-multimedia-dev libqt6sql6-sqlite libgl-dev
  libzip-dev libxlsxwriter-dev libfreexl-dev libvorbis-dev libogg-dev libssl-dev pxlib-dev libsqlite3-dev libfontconfig-dev
  fonts-noto-cjk fonts-dejavu-core qt6-translations-l10n
)

# Only the program needs these: Android phones on USB go through adb.
RUN_PACKAGES=(adb)

TEST_PACKAGES=(
  socat python3 python3-gammu python3-aiosmtpd python3-lunardate python3-ephem python3-openpyxl python3-xlrd python3-xlwt
  python3-pycryptodome python3-docx openssl poppler-utils desktop-file-utils vorbis-tools pulseaudio
)

# The benchmarks (bench/, built by test.sh, never run by the tests): stats_bench, grid_bench and
# customer_list_bench time their anchors in the sqlite3 command-line program.
BENCH_PACKAGES=(sqlite3)

# Installs whatever of the named packages is missing; silent when all are there.
ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures and builds into build/ (Ninja, RelWithDebInfo).
build_tavoli() {
  local root
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  if [ ! -f "$root/build/build.ninja" ]; then
    cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  # Sources are globbed: automoc misses a new Q_OBJECT header in an existing build unless its
  # stamps go; it re-scans only what changed, so this costs little.
  find "$root/build" -path '*_autogen/timestamp' -delete 2>/dev/null || true
  cmake --build "$root/build" --parallel "$(nproc)"
}
