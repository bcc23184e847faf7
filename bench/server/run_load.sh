#!/usr/bin/env bash
# Load benchmark of the game server's api/game/play on loopback, with a static file served by
# nginx on the same two cores in the same run as the reference.
#
#   bench/server/run_load.sh [BUILD_DIR] [SECONDS] [CONNECTIONS]
#
# The game server runs twice, once per storage mode (`SYNCS`, default "full normal"):
# synchronous=FULL, its default, where an acknowledged change survives a power loss, and
# NORMAL, which survives a killed process only. The load tool logs thousands of guests in from
# one address, so the server runs with the development rules with the login limits turned off.
#
# With STORE=postgresql the game server runs on PostgreSQL instead (scripts/cluster.sh: a
# private database, NODES nodes, nginx in front of them when NODES > 1), durable as the
# database's defaults make it (every commit flushed). RATE=R runs the load tool open loop at R
# requests/s; SERVER_CORES (default 2) is how many cores the servers share.
#
# The servers under test (for PostgreSQL the nodes, their database and load balancer) and the
# reference nginx are pinned to the same cores (taskset); the load generators run on the others.
# nginx runs from a config in a temporary folder on a loopback port, never the system one.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build/release}"
seconds="${2:-10}"
connections="${3:-50}"
server_bin="$build/tools/lunaveo-server/lunaveo-server"
load_bin="$build/bench/server/bench_server"
for bin in "$server_bin" "$load_bin"; do
  [[ -x "$bin" ]] || { echo "missing $bin (build the lunaveo-server and bench_server targets)" >&2; exit 1; }
done
store="${STORE:-sqlite}"
nodes="${NODES:-1}"
server_core_count="${SERVER_CORES:-2}"
cores=$(nproc)
if (( cores < server_core_count + 2 )); then
  echo "needs at least $((server_core_count + 2)) cores: $server_core_count for the servers, the rest for the load" >&2
  exit 1
fi
# This machine is shared: put the servers on the two cores idlest over the last second and
# the load generators on the others.
read -r server_cores load_cores < <(SERVER_CORE_COUNT="$server_core_count" python3 - <<'PY'
import os, time
def sample():
    out = {}
    for line in open("/proc/stat"):
        f = line.split()
        if f[0].startswith("cpu") and f[0] != "cpu":
            v = list(map(int, f[1:]))
            out[int(f[0][3:])] = (v[3] + v[4], sum(v))
    return out
a = sample(); time.sleep(1); b = sample()
idle = sorted(b, key=lambda c: -(b[c][0] - a[c][0]) / max(1, b[c][1] - a[c][1]))
n = int(os.environ["SERVER_CORE_COUNT"])
servers = sorted(idle[:n]); rest = sorted(idle[n:])
print(",".join(map(str, servers)), ",".join(map(str, rest)))
PY
)

work="$(mktemp -d /tmp/lunaveo-load.XXXXXX)"
server_pid=""
nginx_started=""
cluster_started=""
cleanup() {
  [[ -n "$cluster_started" ]] && "$root/scripts/cluster.sh" stop "$work/cluster" || true
  [[ -n "$server_pid" ]] && kill -TERM "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  [[ -n "$nginx_started" ]] && nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -s stop 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A free loopback port for nginx.
nginx_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mkdir -p "$work/nginx/html" "$work/nginx/logs"
# nginx workers run as an unprivileged user: they must be able to read the file.
chmod a+rx "$work" "$work/nginx" "$work/nginx/html"
# A static body about as long as a play answer.
python3 -c 'print("{\"code\":0,\"time\":0,\"data\":{" + "\"x\":\"" + "a"*700 + "\"}}")' > "$work/nginx/html/index.html"
chmod a+r "$work/nginx/html/index.html"
cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 2;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log warn;
events { worker_connections 1024; }
http {
  access_log off;
  keepalive_requests 1000000;
  client_body_temp_path $work/nginx/tmp_body;
  proxy_temp_path $work/nginx/tmp_proxy;
  fastcgi_temp_path $work/nginx/tmp_fastcgi;
  uwsgi_temp_path $work/nginx/tmp_uwsgi;
  scgi_temp_path $work/nginx/tmp_scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/nginx/html;
  }
}
CONF
taskset -c "$server_cores" nginx -p "$work/nginx" -c "$work/nginx/nginx.conf"
nginx_started=1

"$server_bin" --print-rules | python3 -c '
import json, sys
rules = json.load(sys.stdin)
for limit in rules["limits"].values():
    limit["per_hour"] = 0
json.dump(rules, sys.stdout)' > "$work/rules.json"

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)"
echo "servers on cores $server_cores, load on cores $load_cores, $connections connections, $seconds s, load average $(cut -d" " -f1-3 /proc/loadavg)"
if [[ "$store" == sqlite ]]; then
  for sync in ${SYNCS:-full normal}; do
    mkdir -p "$work/data-$sync"
    exec 3< <(taskset -c "$server_cores" "$server_bin" --listen 127.0.0.1:0 --data "$work/data-$sync" --sync "$sync" \
                --config "$work/rules.json" ${SERVER_THREADS:+--threads "$SERVER_THREADS"} \
                --metrics-listen 127.0.0.1:0 2>"$work/server-$sync.log")
    read -r _ address <&3
    read -r _ metrics_address <&3
    metrics_port="${metrics_address##*:}"
    metrics_port="${metrics_port%%/*}"
    server_pid=$(pgrep -n -f "$server_bin --listen 127.0.0.1:0 --data $work/data-$sync" || true)
    server_port="${address##*:}"
    server_port="${server_port%/}"
    echo "synchronous=${sync^^}:"
    taskset -c "$load_cores" "$load_bin" --port "$server_port" --connections "$connections" --seconds "$seconds" --players 4000 --server-pid "$server_pid" ${RATE:+--rate "$RATE"} \
      --metrics-port "$metrics_port" ${TRACE:+--trace "$TRACE-$sync"}
    kill -TERM "$server_pid" 2>/dev/null || true
    while kill -0 "$server_pid" 2>/dev/null; do sleep 0.1; done
    server_pid=""
  done
else
  # The nodes, their database and the load balancer all on the server cores.
  cluster_started=1
  "$root/scripts/cluster.sh" start "$work/cluster" --nodes "$nodes" --server "$server_bin" --cores "$server_cores" \
    --threads "${SERVER_THREADS:-$server_core_count}" --config "$work/rules.json"
  if (( nodes == 1 )); then
    server_port=$(cat "$work/cluster/node-1.port")
    echo "one node on PostgreSQL:"
  else
    server_port=$(cat "$work/cluster/nginx.port")
    echo "$nodes nodes on PostgreSQL behind nginx:"
  fi
  taskset -c "$load_cores" "$load_bin" --port "$server_port" --connections "$connections" --seconds "$seconds" \
    --players 4000 --server-pid "$(cat "$work"/cluster/node-*.pid | paste -sd,)" ${RATE:+--rate "$RATE"}
fi
echo "nginx, the same file each time:"
taskset -c "$load_cores" "$load_bin" --port "$nginx_port" --connections "$connections" --seconds "$seconds" --static /index.html
if command -v wrk >/dev/null; then
  echo "wrk against the same nginx file:"
  taskset -c "$load_cores" wrk -t2 -c"$connections" -d"${seconds}s" --latency "http://127.0.0.1:$nginx_port/index.html" |
    grep -E 'Requests/sec|99%|50%'
fi
