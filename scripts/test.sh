#!/usr/bin/env bash
# Installs what is missing, fuzzes the parsers of caller input for a bounded
# time, then builds and runs every test twice: a normal build and one under
# AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
source "$(dirname "$0")/common.sh"
install_missing

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

status=0
echo "== fuzzing"
FUZZ_SECONDS=${FUZZ_SECONDS:-30} "$ROOT/fuzz/run.sh" || status=1

for variant in normal sanitize; do
    dir="$ROOT/build/$variant"
    opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVAN_TESTS=ON -DORVAN_SANITIZE=OFF -DORVAN_BENCH=ON)
    [ "$variant" = sanitize ] && opts+=(-DORVAN_SANITIZE=ON -DORVAN_BENCH=OFF)
    echo "== $variant build"
    build "$dir" "${opts[@]}"
    if [ "$variant" = normal ]; then
        # The benchmarks must at least run (the 2-second status wait is left out).
        echo "== benchmark smoke run"
        "$dir/bench/orvan_bench" --benchmark_min_time=0.01 --benchmark_filter=-BM_StatusTimeout >/dev/null ||
            status=1
    fi
    echo "== $variant tests"
    (cd "$dir" && ctest --output-on-failure --no-tests=error -j "$JOBS") || status=1
done
exit $status
