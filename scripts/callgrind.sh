#!/usr/bin/env bash
# Counts, with callgrind, the instructions that processBlock spends per sample-channel in each
# benchmarked setting and compares them with the floor kernel. Unlike timings, the counts repeat
# exactly from run to run.
#   bash scripts/callgrind.sh [sample rate] [block size] [mono|stereo]   (default 48000 512 stereo)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
cmake --build "$BUILD_DIR" --target SpindrelCallgrindRun -j"$(nproc)" > /dev/null

RUN="$BUILD_DIR/benchmarks/SpindrelCallgrindRun"
RATE="${1:-48000}" BLOCK="${2:-512}" CHANNELS="${3:-stereo}"
OUT="$(mktemp -d)"
trap 'rm -rf "$OUT"' EXIT

echo "| setting | instructions per sample-channel | ratio to floor |"
echo "|---|---:|---:|"
floor=""
for setting in floor $("$RUN" --list); do
    toggle='SpindrelAudioProcessor::processBlock(*'
    [ "$setting" = floor ] && toggle='floorKernel(*'
    sampleChannels=$(valgrind --tool=callgrind --toggle-collect="$toggle" --callgrind-out-file="$OUT/$setting" \
                     "$RUN" "$setting" "$RATE" "$BLOCK" "$CHANNELS" 2> /dev/null)
    instructions=$(awk '/^(summary|totals):/ { print $2; exit }' "$OUT/$setting")
    perSampleChannel=$(awk -v i="$instructions" -v n="$sampleChannels" 'BEGIN { printf "%.1f", i / n }')
    [ -z "$floor" ] && floor="$perSampleChannel"
    awk -v s="$setting" -v p="$perSampleChannel" -v f="$floor" 'BEGIN { printf "| %s | %s | %.2f |\n", s, p, p / f }'
done
