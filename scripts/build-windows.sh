#!/usr/bin/env bash
# Cross-builds the Windows x86-64 VST3 module, and the programs that test it under Wine, with
# Debian's MinGW-w64 into build-windows/. Debian ships no MinGW libpng or libjpeg, which JUCE's
# image loaders need, so both are built here as static libraries from Debian's source packages.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${WINDOWS_BUILD_DIR:-build-windows}"
ROOT="$PWD"
TOOLCHAIN="$ROOT/cmake/mingw-w64-x86_64.cmake"
DEPS="$ROOT/$BUILD_DIR/deps"
PREFIX="$DEPS/prefix"
JOBS="$(nproc)"

. scripts/packages.sh
install_packages build windows

# deb-src lines for the release's main suite, taken from this machine's own apt sources.
source_lines() {
    local codename
    codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        awk -v codename="$codename" '
            function flush(    n, i, s, m, j, u, opts) {
                if (types ~ /(^| )deb( |$)/ && uris != "") {
                    opts = signedby != "" ? "[signed-by=" signedby "] " : ""
                    n = split(suites, s, " "); m = split(uris, u, " ")
                    for (i = 1; i <= n; i++) if (s[i] == codename)
                        for (j = 1; j <= m; j++) print "deb-src " opts u[j] " " codename " " comps
                }
                types = uris = suites = comps = signedby = ""
            }
            /^[ \t]*$/ { flush(); next }
            /^[ \t]*#/ { next }
            /^Types:/      { sub(/^Types:[ \t]*/, "");      types = $0 }
            /^URIs:/       { sub(/^URIs:[ \t]*/, "");       uris = $0 }
            /^Suites:/     { sub(/^Suites:[ \t]*/, "");     suites = $0 }
            /^Components:/ { sub(/^Components:[ \t]*/, ""); comps = $0 }
            /^Signed-By:/  { sub(/^Signed-By:[ \t]*/, "");  signedby = $0 }
            END { flush() }' /etc/apt/sources.list.d/debian.sources
    fi
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^deb[ \t]\+\(\[[^]]*\][ \t]\+\)\?/deb-src \1/p' /etc/apt/sources.list |
            awk -v codename="$codename" '{ s = ($2 ~ /^\[/) ? 4 : 3; if ($s == codename) print }'
    fi
}

fetch_source() {
    local package="$1"
    local apt_dir="$DEPS/apt"
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/sources.list.d" "$DEPS/src"
    source_lines | sort -u > "$apt_dir/sources.list"
    if [ ! -s "$apt_dir/sources.list" ]; then
        echo "no Debian archive found in this machine's apt sources" >&2
        exit 1
    fi
    local apt_options=(-o Dir::Etc::SourceList="$apt_dir/sources.list"
                       -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
                       -o Dir::State::Lists="$apt_dir/lists"
                       -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
                       -o APT::Sandbox::User=root)
    if [ ! -f "$apt_dir/updated" ]; then
        apt-get "${apt_options[@]}" update
        touch "$apt_dir/updated"
    fi
    rm -rf "$DEPS/src/$package"
    mkdir -p "$DEPS/src/$package"
    (cd "$DEPS/src/$package" &&
        apt-get "${apt_options[@]}" source --download-only "$package" &&
        dpkg-source -x ./*.dsc tree)
}

build_static_library() {
    local package="$1"; shift
    cmake -S "$DEPS/src/$package/tree" -B "$DEPS/build/$package" \
        -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$PREFIX" "$@"
    cmake --build "$DEPS/build/$package" -j"$JOBS"
    cmake --install "$DEPS/build/$package"
}

if [ ! -f "$PREFIX/.complete" ]; then
    rm -rf "$PREFIX" "$DEPS/build"
    fetch_source libpng1.6
    build_static_library libpng1.6 -DZLIB_USE_STATIC_LIBS=ON -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF
    fetch_source libjpeg-turbo
    build_static_library libjpeg-turbo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
        -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
    # JUCE's JPEG loader includes the library's internal header too.
    cp "$DEPS/src/libjpeg-turbo/tree/jpegint.h" "$PREFIX/include/"
    touch "$PREFIX/.complete"
fi

# The preset's prefix is build-windows/deps/prefix; this passes the one of the build directory used.
cmake --preset mingw -B "$BUILD_DIR" -DSPINDREL_WINDOWS_PREFIX="$PREFIX" \
    -DJUCE_DIR="$(dirname "$(dpkg -L juce-modules-source | grep '/JUCEConfig.cmake$')")"
cmake --build "$BUILD_DIR" -j"$JOBS"

echo "Windows module: $BUILD_DIR/Spindrel_artefacts/Release/VST3/Spindrel.vst3"
