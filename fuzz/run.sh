#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) in build/fuzz and
# runs each for a bounded time on a copy of its corpus, so the repository is
# left as it is. Findings are kept in build/fuzz/artifacts.
#   FUZZ_SECONDS  time per target (default 30)
#   FUZZ_BUILD    build folder (default build/fuzz)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
SECONDS_EACH=${FUZZ_SECONDS:-30}
BUILD=${FUZZ_BUILD:-$ROOT/build/fuzz}
TARGETS=(tags_fuzz text_nf_fuzz bmp_fuzz nfce_receipt_fuzz)

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVAN_FUZZ=ON -DORVAN_TESTS=OFF -DORVAN_BENCH=OFF >/dev/null
ninja -C "$BUILD" "${TARGETS[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
artifacts="$BUILD/artifacts"
mkdir -p "$artifacts"
# The tag corpus names this image by a relative path; the targets run in $work.
cp "$ROOT/tests/data/bmp/bars12x2_white_first.bmp" "$work/bars.bmp"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

status=0
for target in "${TARGETS[@]}"; do
    bin="$BUILD/fuzz/$target"
    corpus="$work/corpus-$target"
    mkdir -p "$corpus"
    cp -R "$ROOT/fuzz/corpus/$target/." "$corpus/"
    log="$work/$target.log"
    if (cd "$work" && "$bin" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
            -print_final_stats=1 -artifact_prefix="$artifacts/$target-" "$corpus") >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "$target: clean, ${runs:-?} runs in ${SECONDS_EACH}s"
    else
        echo "$target: FAILED (findings in $artifacts)"
        tail -n 60 "$log"
        status=1
    fi
done
exit $status
