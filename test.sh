#!/usr/bin/env bash
# Builds Tavoli and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
# The build makes the benchmarks too: what they run is installed with it.
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
build_tavoli
cd build
ctest --output-on-failure --parallel "$(nproc)" "$@"
