#!/usr/bin/env bash
# Configures, builds and runs every test through CTest (release preset by default;
# LUNAVEO_PRESET=asan or debug picks another; LUNAVEO_WERROR=ON fails the build on a warning,
# as CI does).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${LUNAVEO_PRESET:-release}"
jobs="$(nproc)"
cmake --preset "$preset" -DLUNAVEO_WERROR="${LUNAVEO_WERROR:-OFF}" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
