#!/usr/bin/env bash
# Builds the client and plays levels headless against the in-process server.
# Extra arguments go to `lunaveo play --headless` (default: --levels 3).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-step.sh
build_step play release -j "$(nproc)" --target lunaveo
args=("$@")
[ ${#args[@]} -gt 0 ] || args=(--levels 3)
echo "play: lunaveo play --headless ${args[*]}"
exec ./build/release/tools/lunaveo/lunaveo play --headless "${args[@]}"
