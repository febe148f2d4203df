#!/usr/bin/env bash
# How long levelcheck takes on many level files of one folder, as a level
# pack of that size is checked: levelcheck --quiet level0.txt ... levelN.txt,
# each file a small clean level, with the game's font beside them as in data/,
# timed with the shell's clock.
#
#   bash bench/levelcheck_many.sh LEVELCHECK [COUNT...]   (default counts: 2500 5000 10000)
#   FONT=data/font.bmp bash bench/levelcheck_many.sh ...    the same with --font FONT
#
# With FONT one font serves every file; without it each file's font is the
# one beside it, as levelcheck finds it.
#
# Prints one line per count: the files, the seconds, the microseconds a file.
# A time that grows with the square of the count shows as a time per file
# that doubles when the count does. Times depend on the machine and its load.
set -euo pipefail

TOOL=${1:?usage: bash bench/levelcheck_many.sh LEVELCHECK [COUNT...]}
shift
COUNTS=("$@")
((${#COUNTS[@]})) || COUNTS=(2500 5000 10000)

SRC=$(cd "$(dirname "$0")/.." && pwd)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/rollaway-levelcheck-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# The largest count's files once; each run takes the first COUNT of them.
most=0
for n in "${COUNTS[@]}"; do ((n > most)) && most=$n; done
level=$'#######\n#S_o_E#\n#_~=_.#\n#######\n@30@First steps@\n'
cp "$SRC/data/font.bmp" "$WORK/font.bmp"
for ((i = 0; i < most; ++i)); do
    printf '%s' "$level" >"$WORK/level$i.txt"
done

printf '%8s %10s %12s\n' files seconds us/file
for n in "${COUNTS[@]}"; do
    files=()
    for ((i = 0; i < n; ++i)); do files+=("$WORK/level$i.txt"); done
    start=$(date +%s%N)
    "$TOOL" --quiet ${FONT:+--font "$FONT"} "${files[@]}" >"$WORK/out" 2>&1 || true
    end=$(date +%s%N)
    ns=$((end - start))
    printf '%8d %10.2f %12.1f\n' "$n" "$(echo "$ns / 1000000000" | bc -l)" "$(echo "$ns / 1000 / $n" | bc -l)"
done
