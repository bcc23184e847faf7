#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Lunaveo need.
# Non-interactive and idempotent; safe to run on a machine that already has them.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config ccache git
  libsdl2-dev libepoxy-dev libgl-dev libegl-dev libgles-dev libgl1-mesa-dri libstb-dev xvfb
  libfreetype-dev fonts-noto-cjk fonts-wqy-microhei
  libbullet-dev libcurl4-openssl-dev libboost-dev libboost-system-dev
  libsqlite3-dev libssl-dev nlohmann-json3-dev libqrcodegencpp-dev libglm-dev
  libcli11-dev libspdlog-dev libtomlplusplus-dev libcpp-httplib-dev libsimdjson-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcgal-dev libgmp-dev libmpfr-dev
  zbar-tools wrk nginx-light mesa-utils
  libglib2.0-dev  # platform layer: the desktop notification service over D-Bus (GIO)
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
echo "install-deps: ${#packages[@]} packages present"
