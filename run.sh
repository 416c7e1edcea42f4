#!/usr/bin/env bash
# Builds Tavoli and starts it on its SQLite database in build/bin.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}"
build_tavoli
exec ./build/bin/tavoli "$@"
