#!/usr/bin/env bash
# Builds the state fuzzer (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in
# its own build directory and runs it for a bounded time, seeded with valid and damaged state
# blocks. Needs the packages clang and libclang-rt-14-dev (scripts/setup.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C

FUZZ_BUILD_DIR="${FUZZ_BUILD_DIR:-build-fuzz}"
FUZZ_SECONDS="${FUZZ_SECONDS:-120}"

cmake --preset fuzz -B "$FUZZ_BUILD_DIR"
cmake --build "$FUZZ_BUILD_DIR" -j"$(nproc)" --target SpindrelStateFuzzer

seeds="$FUZZ_BUILD_DIR/fuzz-seeds"
corpus="$FUZZ_BUILD_DIR/fuzz-corpus"
rm -rf "$seeds"
mkdir -p "$seeds" "$corpus"

le32() {
    local n=$1
    printf "\\x$(printf %02x $((n & 255)))\\x$(printf %02x $((n >> 8 & 255)))"
    printf "\\x$(printf %02x $((n >> 16 & 255)))\\x$(printf %02x $((n >> 24 & 255)))"
}

# A state block: magic number, 32-bit little-endian length (the text's by default), text, zero byte.
block() {
    local name=$1 text=$2 length=${3:-${#2}}
    { printf 'VC2!'; le32 "$length"; printf '%s' "$text"; printf '\0'; } > "$seeds/$name"
}

header='<?xml version="1.0" encoding="UTF-8"?> '
params() {
    printf '<PARAMETERS><PARAM id="on" value="%s"/><PARAM id="speed" value="%s"/><PARAM id="refresh" value="%s"/>' "$1" "$2" "$3"
    printf '<PARAM id="depth" value="%s"/><PARAM id="shape" value="%s"/><PARAM id="offset" value="%s"/>' "$4" "$5" "$6"
    printf '<PARAM id="slice" value="%s"/><PARAM id="input" value="%s"/><PARAM id="mix" value="%s"/>' "$7" "$8" "$9"
    printf '<PARAM id="output" value="%s"/></PARAMETERS>' "${10}"
}
defaults="$header$(params 1.0 7.0 16.0 100.0 50.0 0.0 0.0 0.0 100.0 0.0)"
partial='<parameters><PARAM id="mix" value="25.0"/><PARAM id="speed" value="7.4"/></parameters>'

block defaults "$defaults"
block non-defaults "$header$(params 0.0 3.0 10.0 40.0 20.0 10.0 -30.0 6.0 60.0 -3.0)"
block partial-lower-case-root "$partial"
block unknown-children '<PARAMETERS version="2"><PARAM id="mix" value="25" colour="red"/><PARAM id="tempo" value="3"/><EXTRA note="kept"/></PARAMETERS>'
block out-of-range '<Parameters><PARAM id="mix" value="150"/><PARAM id="input" value="-1e9"/><PARAM id="shape" value="nan"/><PARAM id="depth"/></Parameters>'
block escapes '<PARAMETERS><!-- note --><PARAM id="m&#105;x" value="&#x32;5"/><![CDATA[x]]>text &amp; more</PARAMETERS>'
block length-beyond-block "$defaults" 2147483647
block length-zero "$defaults" 0
block length-top-bit "$defaults" 2147483658
block length-short "$defaults" 60
block header-only '' 5
block root-of-another-name '<PARAM id="mix" value="25"/>'
block cut-off-utf8 "$(printf '<PARAMETERS><PARAM id="mix" value="2\xc3"/></PARAMETERS>')"
block doctype '<!DOCTYPE PARAMETERS [<!ENTITY c "1"> <!ENTITY b "&xxxxb;">]><PARAMETERS><PARAM id="mix" value="&b;"/></PARAMETERS>'
block deep "<PARAMETERS>$(printf '<a>%.0s' $(seq 300))</PARAMETERS>"
{ printf 'VC3!'; le32 ${#partial}; printf '%s\0' "$partial"; } > "$seeds/wrong-magic"

log="$FUZZ_BUILD_DIR/fuzz.log"
"$FUZZ_BUILD_DIR/tests/fuzz/SpindrelStateFuzzer" -max_total_time="$FUZZ_SECONDS" -max_len=16384 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$FUZZ_BUILD_DIR/" "$corpus" "$seeds" 2>&1 | tee "$log" | grep -v -e '	NEW' -e '	REDUCE' -e 'NEW_FUNC'

inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
seconds=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
echo "State fuzzer: ${inputs:-?} inputs in ${seconds:-?} s, nothing found"
