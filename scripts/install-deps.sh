#!/usr/bin/env bash
# Installs the Debian packages that building, testing, running and benchmarking Lunaveo use,
# and nothing else. Idempotent: packages already present are left alone, and when all are
# present nothing is asked of apt (so it then needs no root). Installing needs root or sudo.
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build pkg-config ccache git
  # engine: window (SDL2, GL ES 3 through epoxy, Mesa's drivers), text, physics, storage, HTTP
  libsdl2-dev libepoxy-dev libgl-dev libegl1 libgles2 libgl1-mesa-dri libstb-dev
  libfreetype-dev fonts-noto-cjk fonts-wqy-microhei
  libbullet-dev libcurl4-openssl-dev libsqlite3-dev libssl-dev
  # client and servers: JSON, QR codes, the command lines, logging, the servers' HTTP
  nlohmann-json3-dev libsimdjson-dev libqrcodegencpp-dev libglm-dev libcli11-dev libspdlog-dev
  libboost-dev libboost-system-dev
  # tests and benchmarks (CGAL: the slicer benchmark's peer; wrk and nginx: the load script)
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  libcgal-dev wrk nginx-light
  # The PostgreSQL back end (libpq) and the database the cluster script and its tests start.
  libpq-dev postgresql
  libglib2.0-dev  # platform layer: the desktop notification service over D-Bus (GIO)
  librsvg2-dev libcairo2-dev  # window build: the UI art (SVG) rasterised into its sprite atlas
  libzxing-dev  # tests only: the invitation share picture's QR code decoded back to its address
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages are present"
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps: ${#missing[@]} packages are missing and installing them needs root." >&2
    echo "Run this script as root or with sudo available, or install them yourself:" >&2
    echo "  apt-get install ${missing[*]}" >&2
    exit 1
  fi
  sudo_cmd=(sudo)
fi

echo "install-deps: installing ${#missing[@]} of ${#packages[@]} packages: ${missing[*]}"
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "${missing[@]}" >/dev/null
echo "install-deps: done"
