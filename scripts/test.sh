#!/usr/bin/env bash
# Brings the build that scripts/setup.sh made up to date and runs every test against it.
# Arguments go to ctest, e.g. the fast tests alone:
#   bash scripts/test.sh -L unit
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
cmake --build "$BUILD_DIR" -j"$(nproc)"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" "$@"
