#!/usr/bin/env bash
# The shared library exports exactly the entry points of the public header
# (under one version node, with its soname); the relocatable object defines
# all of them and carries no version nodes.
set -euo pipefail
so=$1 obj=$2 header=$3 map=$4
fail() { echo "FAIL: $*"; exit 1; }

tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT

# Names between the object-only markers are not exported by the shared library.
awk '/object-only begin/{skip=1} /object-only end/{skip=0}
     /^int [A-Za-z_0-9]+\(/ { match($0, /^int [A-Za-z_0-9]+/); n=substr($0, 5, RLENGTH-4);
                              print n > (skip ? "'"$tmp"'/objonly" : "'"$tmp"'/shared") }' "$header"
touch "$tmp/objonly"
sort -u "$tmp/shared" -o "$tmp/shared"
cat "$tmp/shared" "$tmp/objonly" | sort -u > "$tmp/all"

nm -D --defined-only "$so" | awk '$2 ~ /^[TWVDBRi]$/ {print $3}' | sed 's/@.*//' | grep -v '^LIBORVANLINK' | sort -u > "$tmp/exported"
diff -u "$tmp/shared" "$tmp/exported" > "$tmp/diff" || { cat "$tmp/diff"; fail "exported symbols differ from the header"; }

sed -n '/global:/,/local:/p' "$map" | grep -oE '^[[:space:]]*[A-Za-z_0-9]+;' | tr -d ' ;\t' | sort -u > "$tmp/map"
diff -u "$tmp/shared" "$tmp/map" > "$tmp/diff" || { cat "$tmp/diff"; fail "version script differs from the header"; }

readelf -d "$so" > "$tmp/dyn"; readelf -V "$so" > "$tmp/ver"
grep -q 'Library soname: \[libOrvanlink.so.2\]' "$tmp/dyn" || fail "soname is not libOrvanlink.so.2"
grep -q 'LIBORVANLINK_1.0' "$tmp/ver" || fail "no version node LIBORVANLINK_1.0"
bad=$(nm -D --defined-only "$so" | awk '$2 ~ /^[TW]$/ && $3 !~ /@@LIBORVANLINK_1.0$/ {print $3}' | grep -v '^LIBORVANLINK' || true)
[ -z "$bad" ] || fail "symbols outside the version node: $bad"

nm --defined-only "$obj" | awk '$2 == "T" {print $3}' | sort -u > "$tmp/objdefs"
missing=$(comm -23 "$tmp/all" "$tmp/objdefs")
[ -z "$missing" ] || fail "relocatable object lacks: $missing"
readelf -V "$obj" > "$tmp/objver" 2>/dev/null || true
if grep -q 'LIBORVANLINK' "$tmp/objver"; then fail "relocatable object carries version nodes"; fi
# It keeps the library's other globals (e.g. the transport functions) for static linking.
nm --defined-only "$obj" > "$tmp/objall"
grep -q ' T .*_iSerial_Send_Buffer' "$tmp/objall" || fail "relocatable object lost internal globals"
n=$(wc -l < "$tmp/shared")
echo "exports ok: $n entry points, $(wc -l < "$tmp/objonly") object-only"
