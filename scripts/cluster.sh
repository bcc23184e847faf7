#!/usr/bin/env bash
# Several lunaveo-server nodes on one PostgreSQL database, behind nginx, all on loopback and all
# inside one folder of their own (nothing system-wide is touched or started).
#
#   scripts/cluster.sh start DIR [--nodes N] [--server BIN] [--threads T] [--cores LIST] [--config FILE]
#   scripts/cluster.sh stop DIR                 stops nginx, the nodes and the database
#   scripts/cluster.sh node-start DIR I [--server BIN] [--threads T] [--cores LIST]   (re)starts node I
#   scripts/cluster.sh db-stop DIR | db-start DIR | db-restart DIR
#   scripts/cluster.sh url DIR                  the store location the nodes use
#
# `start` with --nodes 0 starts only the database. The database runs as an unprivileged user
# (it refuses to run as root): as root that is the `postgres` user the Debian package creates,
# otherwise the caller. It listens on a Unix socket inside DIR only, so several clusters never
# compete for a port. With --cores the nodes and nginx run on those cores only (taskset).
#
# Written in DIR: pg/ (data, socket, log), store-url, token_secret (shared by the nodes, so a
# login from one node works on all), node-I/ (data folder, log), node-I.pid, node-I.port,
# nginx/ and nginx.port (the address clients use: http://127.0.0.1:$(cat DIR/nginx.port)/).
set -euo pipefail

usage() { sed -n '2,19p' "$0" >&2; exit 2; }
[[ $# -ge 2 ]] || usage
command="$1"
dir="$2"
shift 2
root="$(cd "$(dirname "$0")/.." && pwd)"
nodes=2
server_bin="${LUNAVEO_SERVER_BIN:-$root/build/release/tools/lunaveo-server/lunaveo-server}"
threads=2
cores=""
config=""
node_index=""
if [[ "$command" == node-start ]]; then
  node_index="${1:?node number}"
  shift
fi
while [[ $# -gt 0 ]]; do
  case "$1" in
    --nodes) nodes="$2"; shift 2 ;;
    --server) server_bin="$2"; shift 2 ;;
    --threads) threads="$2"; shift 2 ;;
    --cores) cores="$2"; shift 2 ;;
    --config) config="$2"; shift 2 ;;
    *) usage ;;
  esac
done

pg_bin="$(pg_config --bindir 2>/dev/null || true)"
for candidate in "$pg_bin" /usr/lib/postgresql/*/bin; do
  if [[ -x "$candidate/initdb" && -x "$candidate/pg_ctl" ]]; then pg_bin="$candidate"; break; fi
done
pg_dir="$dir/pg"
pg_port=5432

# Runs a command as the database user, on the cluster's cores when given (the database's
# processes inherit them).
as_db_user() {
  local prefix=()
  [[ -n "$cores" ]] && prefix=(taskset -c "$cores")
  if [[ "$(id -u)" -eq 0 ]]; then
    "${prefix[@]}" runuser -u postgres -- "$@"
  else
    "${prefix[@]}" "$@"
  fi
}

pin() {
  if [[ -n "$cores" ]]; then taskset -c "$cores" "$@"; else "$@"; fi
}

store_url() { echo "postgresql://lunaveo@/lunaveo?host=$pg_dir&port=$pg_port"; }

db_start() {
  [[ -x "$pg_bin/initdb" ]] || { echo "cluster: PostgreSQL server binaries not found (install postgresql)" >&2; exit 3; }
  if [[ ! -f "$pg_dir/data/PG_VERSION" ]]; then
    mkdir -p "$pg_dir"
    # The database user must reach its folder; the rest of DIR stays the caller's.
    chmod a+rx "$dir"
    if [[ "$(id -u)" -eq 0 ]]; then chown postgres: "$pg_dir"; fi
    as_db_user "$pg_bin/initdb" -D "$pg_dir/data" -A trust -U lunaveo -E UTF8 --locale=C.UTF-8 --no-sync \
      >"$pg_dir/initdb.log" 2>&1 || { cat "$pg_dir/initdb.log" >&2; exit 1; }
    fresh=1
  fi
  as_db_user "$pg_bin/pg_ctl" -D "$pg_dir/data" -l "$pg_dir/log" -w -t 30 \
    -o "-k $pg_dir -c listen_addresses= -p $pg_port -c max_connections=300 -c shared_buffers=128MB" \
    start >/dev/null
  if [[ -n "${fresh:-}" ]]; then
    as_db_user "$pg_bin/createdb" -h "$pg_dir" -p "$pg_port" -U lunaveo lunaveo
  fi
  store_url >"$dir/store-url"
}

db_stop() {
  if [[ -f "$pg_dir/data/postmaster.pid" ]]; then
    as_db_user "$pg_bin/pg_ctl" -D "$pg_dir/data" -m fast -w -t 30 stop >/dev/null || true
  fi
}

# Starts node I and waits for the address line it prints once it listens.
node_start() {
  local i="$1"
  [[ -x "$server_bin" ]] || { echo "cluster: missing $server_bin (build lunaveo-server or pass --server)" >&2; exit 1; }
  mkdir -p "$dir/node-$i"
  rm -f "$dir/node-$i.port" "$dir/node-$i.out"
  # Started directly (taskset execs it), so $! is the node's own pid for stop and kill.
  local launcher=()
  [[ -n "$cores" ]] && launcher=(taskset -c "$cores")
  LUNAVEO_TOKEN_SECRET="$(cat "$dir/token_secret")" "${launcher[@]}" "$server_bin" --listen 127.0.0.1:0 \
    --data "$dir/node-$i" --store "$(cat "$dir/store-url")" --threads "$threads" ${config:+--config "$config"} \
    >"$dir/node-$i.out" 2>"$dir/node-$i/log" &
  echo $! >"$dir/node-$i.pid"
  for _ in $(seq 1 300); do
    if grep -q '^listening ' "$dir/node-$i.out" 2>/dev/null; then
      local address
      address="$(sed -n 's/^listening http:\/\/127.0.0.1:\([0-9]*\)\/$/\1/p' "$dir/node-$i.out")"
      echo "$address" >"$dir/node-$i.port"
      return 0
    fi
    kill -0 "$(cat "$dir/node-$i.pid")" 2>/dev/null || { cat "$dir/node-$i/log" >&2; exit 1; }
    sleep 0.05
  done
  echo "cluster: node $i did not start" >&2
  exit 1
}

nginx_start() {
  local n="$1" port
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  mkdir -p "$dir/nginx/logs"
  chmod a+rx "$dir/nginx"
  local upstream=""
  for i in $(seq 1 "$n"); do upstream+="    server 127.0.0.1:$(cat "$dir/node-$i.port") max_fails=1 fail_timeout=2s;"$'\n'; done
  # A request a node could not answer goes to the next one, POST included: the answer memo
  # makes a request that reached a node twice count once.
  cat >"$dir/nginx/nginx.conf" <<CONF
worker_processes 2;
pid $dir/nginx/nginx.pid;
error_log $dir/nginx/logs/error.log warn;
events { worker_connections 4096; }
http {
  access_log off;
  keepalive_requests 1000000;
  client_body_temp_path $dir/nginx/tmp_body;
  proxy_temp_path $dir/nginx/tmp_proxy;
  fastcgi_temp_path $dir/nginx/tmp_fastcgi;
  uwsgi_temp_path $dir/nginx/tmp_uwsgi;
  scgi_temp_path $dir/nginx/tmp_scgi;
  upstream lunaveo {
$upstream    keepalive 128;
  }
  server {
    listen 127.0.0.1:$port;
    location / {
      proxy_pass http://lunaveo;
      proxy_http_version 1.1;
      proxy_set_header Connection "";
      proxy_next_upstream error timeout non_idempotent;
      proxy_connect_timeout 2s;
      proxy_read_timeout 30s;
    }
  }
}
CONF
  pin nginx -p "$dir/nginx" -c "$dir/nginx/nginx.conf"
  echo "$port" >"$dir/nginx.port"
}

nginx_stop() {
  if [[ -f "$dir/nginx/nginx.pid" ]]; then
    nginx -p "$dir/nginx" -c "$dir/nginx/nginx.conf" -s stop 2>/dev/null || true
    for _ in $(seq 1 100); do [[ -f "$dir/nginx/nginx.pid" ]] || break; sleep 0.05; done
  fi
}

nodes_stop() {
  local pids=()
  for f in "$dir"/node-*.pid; do
    [[ -f "$f" ]] || continue
    pids+=("$(cat "$f")")
    kill -TERM "$(cat "$f")" 2>/dev/null || true
    rm -f "$f"
  done
  # A node killed earlier may linger as a zombie nobody reaps: it counts as gone.
  for pid in "${pids[@]}"; do
    for _ in $(seq 1 200); do
      [[ "$(ps -o stat= -p "$pid" 2>/dev/null)" =~ ^[^Z] ]] || break
      sleep 0.05
    done
  done
}

case "$command" in
  start)
    mkdir -p "$dir"
    if [[ ! -s "$dir/token_secret" ]]; then
      (umask 077 && head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$dir/token_secret")
    fi
    db_start
    if (( nodes > 0 )); then
      for i in $(seq 1 "$nodes"); do node_start "$i"; done
      nginx_start "$nodes"
    fi
    ;;
  stop)
    nginx_stop
    nodes_stop
    db_stop
    ;;
  node-start) node_start "$node_index" ;;
  db-start) db_start ;;
  db-stop) db_stop ;;
  db-restart) db_stop; db_start ;;
  url) store_url ;;
  *) usage ;;
esac
