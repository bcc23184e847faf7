#!/usr/bin/env bash
# Configures, builds and runs every test through CTest (release preset by default;
# LUNAVEO_PRESET=asan or debug picks another; LUNAVEO_WERROR=ON fails the build on a warning,
# as CI does).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-step.sh
preset="${LUNAVEO_PRESET:-release}"
jobs="$(nproc)"
build_step test "$preset" -j "$jobs"
echo "test: running every test (ctest --preset ${preset})"
ctest --preset "$preset" -j "$jobs"
