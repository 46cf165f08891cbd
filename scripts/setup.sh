#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Spindrel with every core, installs the VST3 bundle and
# renders the demo loop through it.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${BUILD_DIR:-build}"

. scripts/packages.sh
install_packages build tests benchmarks sanitizers

cmake --preset default -B "$BUILD_DIR"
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
