#!/bin/bash
# Every shipped level passes the level checker without an error or warning.
# Run from the source folder with the build folder as $1.
set -u
build=${1:?usage: levels_clean.test.sh BUILD_DIR}
shopt -s nullglob
levels=(data/level*.txt)
if [ ${#levels[@]} -eq 0 ]; then
    echo "no data/level*.txt found" >&2
    exit 1
fi
font=()
if [ -f data/font.bmp ]; then
    font=(--font data/font.bmp)
else
    echo "skipped: data/font.bmp is missing, so the status-line width is not checked (tools/makeart draws it)"
fi
# ROLLAWAY_RUN_PREFIX: the emulator of a cross build, split into words.
# shellcheck disable=SC2086
output=$(${ROLLAWAY_RUN_PREFIX:-} "$build/levelcheck" --quiet "${font[@]}" "${levels[@]}")
status=$?
if [ $status -ne 0 ] || [ -n "$output" ]; then
    echo "$output"
    echo "levelcheck found problems in the shipped levels (status $status)" >&2
    exit 1
fi
echo "levelcheck: ${#levels[@]} levels clean"
