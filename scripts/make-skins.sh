#!/usr/bin/env bash
# Rebuilds the skin generator, redraws both skins into resources/ and checks them.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${BUILD_DIR:-build}/skin-generator"

cmake -S tools/skin-generator -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD_DIR" -j"$(nproc)"

GENERATOR="$BUILD_DIR/SpindrelSkinGenerator_artefacts/Release/SpindrelSkinGenerator"
"$GENERATOR" resources/DMSans-Regular.ttf resources
"$GENERATOR" --check "resources/Spindrel Skin On.png" "resources/Spindrel Skin Off.png"
