#!/usr/bin/env bash
# Builds the client and plays levels headless against the embedded server.
# Extra arguments go to `lunaveo play` (default: --levels 3).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target lunaveo
args=("$@")
[ ${#args[@]} -gt 0 ] || args=(--levels 3)
exec ./build/release/tools/lunaveo/lunaveo play --headless "${args[@]}"
