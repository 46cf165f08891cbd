#!/usr/bin/env bash
# Builds and runs the processBlock benchmarks against the build that scripts/setup.sh made and
# prints their table. Arguments go to the benchmark program, e.g.
#   bash scripts/bench.sh --filter=48kHz/512/stereo
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
cmake --build "$BUILD_DIR" --target SpindrelBenchmarks -j"$(nproc)"
"$BUILD_DIR/benchmarks/SpindrelBenchmarks" "$@"
