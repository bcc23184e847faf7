#!/usr/bin/env bash
# Configures, builds and runs every test through CTest (release preset by default;
# LUNAVEO_PRESET=asan or debug picks another).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${LUNAVEO_PRESET:-release}"
jobs="$(nproc)"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
