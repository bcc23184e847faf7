#!/usr/bin/env bash
# Runs run_load.sh for each setup (one SQLite node, one PostgreSQL node, two and four
# PostgreSQL nodes behind nginx): closed loop for the peak, then open loop at half that peak.
# Prints one table row per setup; each run's full output goes to stderr.
#
#   bench/server/run_matrix.sh [BUILD_DIR] [SECONDS] [CONNECTIONS]
#
# SETUPS overrides the list ("sqlite:1 postgresql:1 postgresql:2 postgresql:4"); SERVER_CORES
# is passed on (default 2).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build/release}"
seconds="${2:-10}"
connections="${3:-16}"
setups="${SETUPS:-sqlite:1 postgresql:1 postgresql:2 postgresql:4}"

# "POST api/game/play...: N requests in S s over C connections: R requests/s, p50 A ms, p99 B ms, max M ms; ..."
field() { sed -n "s/.*$1 \([0-9.]*\).*/\1/p" | head -1; }

echo "| setup | closed loop req/s | closed p99 | nginx req/s (same cores) | open loop rate | open p99 | longest pause | load average |"
echo "|---|---|---|---|---|---|---|---|"
for setup in $setups; do
  store="${setup%%:*}"
  nodes="${setup##*:}"
  closed="$(SYNCS=full STORE="$store" NODES="$nodes" "$here/run_load.sh" "$build" "$seconds" "$connections" 2>&1 | tee -a /dev/stderr)"
  post="$(grep '^POST' <<<"$closed")"
  rps="$(sed -n 's/.*: \([0-9]*\) requests\/s.*/\1/p' <<<"$post")"
  closed_p99="$(field p99 <<<"$post")"
  nginx_rps="$(grep '^GET' <<<"$closed" | sed -n 's/.*: \([0-9]*\) requests\/s.*/\1/p')"
  rate=$(( ${rps:-0} / 2 ))
  (( rate > 0 )) || { echo "| $setup | failed | | | | | | |"; continue; }
  open="$(SYNCS=full RATE="$rate" STORE="$store" NODES="$nodes" "$here/run_load.sh" "$build" "$seconds" 64 2>&1 | tee -a /dev/stderr)"
  open_post="$(grep '^POST' <<<"$open")"
  load="$(sed -n 's/.*load average \(.*\)$/\1/p' <<<"$open" | head -1)"
  # Open loop counts a request's latency from when it was due, so the longest latency is the
  # longest time the server held requests back.
  echo "| $setup | $rps | ${closed_p99} ms | $nginx_rps | $rate/s | $(field p99 <<<"$open_post") ms | $(field max <<<"$open_post") ms | $load |"
done
