#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what lands there.
set -euo pipefail
build=$1 cmake=$2
prefix=$(mktemp -d); trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
lib=$(find "$prefix" -name 'libOrvanlink.so.2.3.8' -type f | head -1)
[ -n "$lib" ] || { echo "FAIL: libOrvanlink.so.2.3.8 not installed"; exit 1; }
dir=$(dirname "$lib")
[ "$(readlink "$dir/libOrvanlink.so.2")" = libOrvanlink.so.2.3.8 ] || { echo "FAIL: soname link"; exit 1; }
[ -L "$dir/libOrvanlink.so" ] || { echo "FAIL: development link"; exit 1; }
[ -f "$dir/libOrvanlink.o" ] || { echo "FAIL: relocatable object"; exit 1; }
[ -f "$prefix/include/Orvanlink.h" ] || { echo "FAIL: header"; exit 1; }
pc=$(find "$prefix" -name Orvanlink.pc | head -1)
[ -n "$pc" ] || { echo "FAIL: pkg-config file"; exit 1; }
flags=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --define-variable=prefix="$prefix" --libs --cflags Orvanlink)
case "$flags" in *-lOrvanlink*) ;; *) echo "FAIL: pkg-config gives '$flags'"; exit 1 ;; esac
echo "install ok: $dir"
