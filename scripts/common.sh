#!/usr/bin/env bash
# Shared by demo.sh and test.sh: install what is missing, configure and build.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=$(nproc 2>/dev/null || echo 4)

PACKAGES=(build-essential cmake ninja-build pkg-config libpugixml-dev libzip-dev libqrencode-dev
          libgtest-dev googletest libbenchmark-dev libssl-dev zip unzip zbar-tools clang
          libclang-rt-dev util-linux iproute2 libxml2-utils openssl python3)

install_missing() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

# build DIR [cmake options...] [-- targets...]
build() {
    local dir=$1; shift
    local opts=() targets=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do opts+=("$1"); shift; done
    [ $# -gt 0 ] && shift && targets=("$@")
    cmake -S "$ROOT" -B "$dir" -G Ninja "${opts[@]}" >/dev/null
    ninja -C "$dir" "${targets[@]}"
}
