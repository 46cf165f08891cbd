# shellcheck shell=bash
# The Debian packages Spindrel needs, each once, with what it is needed for. Sourced by
# scripts/setup.sh, scripts/build-windows.sh and .ci/run:
#   debian_packages [purpose...]    the names for these purposes (every name without any)
#   install_packages [purpose...]   apt-get update and install them, waiting for apt's locks,
#                                   unless every one is installed already
#   retry_while_apt_locked COMMAND  runs an apt-get command (in the C locale) again while apt's
#                                   lock stops it
#
# Purposes: build (the plug-in and its tools), tests, benchmarks (Google Benchmark, callgrind),
# sanitizers (the clang fuzz build; the sanitizer builds use g++), windows (the MinGW cross-build
# and its tests under Wine).
spindrel_package_table() {
    cat <<'EOF'
cmake                       build
g++                         build
make                        build
pkg-config                  build
juce-modules-source         build
libgtest-dev                tests windows
xvfb                        tests windows
xauth                       tests windows
libxtst-dev                 tests
fonts-dejavu-core           tests
libbenchmark-dev            benchmarks
valgrind                    benchmarks
clang                       sanitizers
libclang-rt-14-dev          sanitizers
dpkg-dev                    windows
g++-mingw-w64-x86-64-posix  windows
mingw-w64-tools             windows
libz-mingw-w64-dev          windows
wine                        windows
wine64                      windows
EOF
}

debian_packages() {
    spindrel_package_table | awk -v wanted="$*" '
        BEGIN { n = split(wanted, w, " "); for (i = 1; i <= n; i++) want[w[i]] = 1 }
        { for (i = 2; i <= NF; i++) if (n == 0 || ($i in want)) { print $1; next } }'
}

# An unattended upgrade or another install may hold apt's locks: wait up to ten minutes for them.
# apt-get waits for dpkg's lock itself, but not for the package lists' lock that an update
# takes, so the update is tried again while that lock is what stops it. The lock is recognised
# by apt's untranslated message, so the command runs in the C locale whatever its caller's.
apt_get() {
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    $sudo env DEBIAN_FRONTEND=noninteractive LC_ALL=C apt-get -o DPkg::Lock::Timeout=600 "$@"
}

retry_while_apt_locked() {
    local deadline=$((SECONDS + 600)) output
    until output="$(LC_ALL=C "$@" 2>&1)"; do
        if [[ "$output" != *"Could not get lock"* ]] || [ "$SECONDS" -ge "$deadline" ]; then
            echo "$output" >&2
            return 1
        fi
        echo "Waiting for apt's lock" >&2
        sleep 5
    done
    echo "$output"
}

install_packages() {
    local names
    mapfile -t names < <(debian_packages "$@")
    if dpkg -s "${names[@]}" > /dev/null 2>&1; then
        return 0
    fi
    retry_while_apt_locked apt_get update
    apt_get install -y --no-install-recommends "${names[@]}"
}
