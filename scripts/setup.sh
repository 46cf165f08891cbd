#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Spindrel with every core and installs the VST3 bundle.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${BUILD_DIR:-build}"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
    cmake g++ make pkg-config juce-modules-source \
    libgtest-dev libbenchmark-dev xvfb xauth

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD_DIR" -j"$(nproc)"

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Spindrel.vst3"
cp -r "$BUILD_DIR/Spindrel_artefacts/Release/VST3/Spindrel.vst3" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Spindrel.vst3"
