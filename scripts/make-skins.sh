#!/usr/bin/env bash
# Builds the skin generator in the project's build tree, redraws both skins into resources/ from
# the control bounds in source/PanelLayout.h and checks them.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${BUILD_DIR:-build}"

cmake --preset default -B "$BUILD_DIR"
cmake --build "$BUILD_DIR" --target SpindrelSkinGenerator -j"$(nproc)"

GENERATOR="$BUILD_DIR/tools/skin-generator/SpindrelSkinGenerator"
"$GENERATOR" resources/DMSans-Regular.ttf resources
"$GENERATOR" --check "resources/Spindrel Skin On.png" "resources/Spindrel Skin Off.png"
