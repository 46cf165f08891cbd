#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Spindrel with every core, installs the VST3 bundle and
# renders the demo loop through it.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${BUILD_DIR:-build}"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
    cmake g++ make pkg-config juce-modules-source \
    libgtest-dev libbenchmark-dev valgrind xvfb xauth libxtst-dev fonts-dejavu-core \
    clang libclang-rt-14-dev

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD_DIR" -j"$(nproc)"

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Spindrel.vst3"
cp -r "$BUILD_DIR/Spindrel_artefacts/Release/VST3/Spindrel.vst3" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Spindrel.vst3"

# The demo: the built-in loop through the installed plug-in, as audio and as a picture.
mkdir -p out
"$BUILD_DIR/tools/render/spindrel-render" --plugin "$HOME/.vst3/Spindrel.vst3" \
    --param speed=1/4 --param refresh=1/2 --at "4s speed=1/8" --at "4s refresh=1/4" \
    -o out/demo.wav --plot out/demo.png --spectrogram
echo "Demo: listen to $PWD/out/demo.wav, look at $PWD/out/demo.png"
