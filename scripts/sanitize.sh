#!/usr/bin/env bash
# Builds the tests with sanitizers, each in a build directory of its own, and runs them:
#   address  every test under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/;
#            the whole build but the benchmarks, so that every test program is in it)
#   thread   the concurrency tests under ThreadSanitizer (build-tsan/)
# With no argument both run. The allocation-counting tests are left out of these builds: they
# replace the allocator, as the sanitizers do.
set -euo pipefail
cd "$(dirname "$0")/.."

JOBS="$(nproc)"

run_address() {
    local dir="${ASAN_BUILD_DIR:-build-asan}"
    cmake --preset asan -B "$dir"
    cmake --build "$dir" -j"$JOBS"
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1" \
    UBSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/ubsan.supp:print_stacktrace=1:halt_on_error=1" \
        ctest --test-dir "$dir" --output-on-failure --no-tests=error -j"$JOBS"
}

run_thread() {
    local dir="${TSAN_BUILD_DIR:-build-tsan}"
    cmake --preset tsan -B "$dir"
    cmake --build "$dir" -j"$JOBS" --target SpindrelTests
    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
        ctest --test-dir "$dir" --output-on-failure --no-tests=error -R '^Concurrency\.'
}

case "${1:-all}" in
    address) run_address ;;
    thread) run_thread ;;
    all) run_address; run_thread ;;
    *) echo "usage: $0 [address|thread]" >&2; exit 2 ;;
esac
