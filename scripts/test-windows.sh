#!/usr/bin/env bash
# Tests the Windows module under Wine with the Windows build of the test host: first without a
# display (version resource, moduleinfo.json, description, parameters, output against the Linux
# module's, state), then under Xvfb (the editor in a real window, saved as
# build-windows/wine-run/editor.png). Needs the Linux build (scripts/setup.sh) and the Windows
# build (scripts/build-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${BUILD_DIR:-build}"
WINDOWS_BUILD_DIR="${WINDOWS_BUILD_DIR:-build-windows}"
ROOT="$PWD"
RUN="$ROOT/$WINDOWS_BUILD_DIR/wine-run"
TESTS="$ROOT/$WINDOWS_BUILD_DIR/tests/windows/SpindrelWindowsTests.exe"
MODULE="$ROOT/$WINDOWS_BUILD_DIR/Spindrel_artefacts/Release/VST3/Spindrel.vst3/Contents/x86_64-win/Spindrel.vst3"

rm -rf "$RUN"
mkdir -p "$RUN"

"$BUILD_DIR/tools/host-check/spindrel-host-check" \
    "$BUILD_DIR/Spindrel_artefacts/Release/VST3/Spindrel.vst3" "$RUN/linux-output"

# A fresh prefix for every run; no Mono or Gecko installers, and windows shown without a window
# manager (a managed window would wait for one when hidden).
export WINEPREFIX="$RUN/prefix"
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG="${WINEDEBUG:--all}"
trap 'wineserver -k 2> /dev/null || true' EXIT
unset DISPLAY
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f > /dev/null
wineserver -w

export SPINDREL_WINDOWS_MODULE="$(winepath -w "$MODULE")"
export SPINDREL_LINUX_OUTPUT="$(winepath -w "$RUN/linux-output")"
export SPINDREL_SCREENSHOT="$(winepath -w "$RUN/editor.png")"
wineserver -w

wine "$TESTS" --gtest_filter='-WindowsEditor.*'
wineserver -w

# JUCE's windows need a display from the start of a wineserver's life.
xvfb-run -a -s "-screen 0 1024x768x24" wine "$TESTS" --gtest_filter='WindowsEditor.*'
wineserver -w
