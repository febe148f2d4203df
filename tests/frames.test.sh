#!/usr/bin/env bash
# Every build draws the same pixels: each shipped level is played from its
# input script (tests/solutions/levelN.txt) with tools/snapshot's replay, a
# frame every 250 ms of game time from Get ready to 2 s after the finish, and
# the SHA-256 of every frame is compared with tests/frames.sha256, the list
# made by the build for this machine. The handset build (under qemu-arm)
# runs the same check, so its frames are the desktop's byte for byte.
#
#   bash tests/frames.test.sh BUILD_DIR            (from the source folder; CTest does this)
#   bash tests/frames.test.sh BUILD_DIR --write    writes tests/frames.sha256 anew
#
# Only when art, levels, scripts or drawing were changed on purpose, and the
# new frames were looked at, is the list written again.
set -uo pipefail

SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:?usage: bash tests/frames.test.sh BUILD_DIR [--write]}" && pwd) || exit 1
WRITE=${2:-}
LIST=$SRC/tests/frames.sha256
EVERY=250
# The emulator of a cross build (qemu-arm -L SYSROOT); empty otherwise.
read -r -a RUN <<<"${ROLLAWAY_RUN_PREFIX:-}"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/rollaway-frames.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
trap 'exit 1' INT TERM HUP

shopt -s nullglob
scripts=("$SRC"/tests/solutions/level*.txt)
((${#scripts[@]} > 0)) || {
    echo "no tests/solutions/level*.txt found" >&2
    exit 1
}

# One level: its frames as levelN/NNNN.bmp, hashed, then removed (a level's
# frames take tens of megabytes).
replay() {
    local n=$1
    mkdir -p "$WORK/level$n"
    "${RUN[@]}" "$BUILD/snapshot" --data "$SRC/data" replay "$n" "$SRC/tests/solutions/level$n.txt" \
        "$EVERY" "$WORK/level$n/" >"$WORK/level$n.log" 2>&1 || {
        cat "$WORK/level$n.log" >&2
        echo "snapshot could not replay level $n" >&2
        return 1
    }
    (cd "$WORK" && sha256sum "level$n"/*.bmp) >"$WORK/level$n.sha256"
    rm -rf "${WORK:?}/level$n"
}

# The levels in turn, by number.
numbers=()
for s in "${scripts[@]}"; do
    n=${s##*/level}
    numbers+=("${n%.txt}")
done
mapfile -t numbers < <(printf '%s\n' "${numbers[@]}" | sort -n)
for n in "${numbers[@]}"; do
    [[ -f $SRC/data/level$n.txt ]] || {
        echo "tests/solutions/level$n.txt has no data/level$n.txt" >&2
        exit 1
    }
    replay "$n" || exit 1
    cat "$WORK/level$n.sha256" >>"$WORK/all.sha256"
done
frames=$(wc -l <"$WORK/all.sha256")

if [[ $WRITE == --write ]]; then
    cp "$WORK/all.sha256" "$LIST"
    echo "wrote $frames frames of ${#numbers[@]} levels to $LIST"
    exit 0
fi

[[ -f $LIST ]] || {
    echo "no $LIST: make it with  bash tests/frames.test.sh BUILD_DIR --write" >&2
    exit 1
}
if ! diff -q "$LIST" "$WORK/all.sha256" >/dev/null; then
    echo "FAIL: frames differ from tests/frames.sha256 (< expected, > drawn by $BUILD):" >&2
    diff "$LIST" "$WORK/all.sha256" | grep '^[<>]' | head -n 20 >&2
    echo "  $(diff "$LIST" "$WORK/all.sha256" | grep -c '^>') of $frames frames differ or are new" >&2
    echo "  Look at the frames with tools/snapshot replay. If art, levels, scripts or drawing" >&2
    echo "  changed on purpose, write the list again with the build for this machine:" >&2
    echo "    bash tests/frames.test.sh build-test --write" >&2
    exit 1
fi
echo "PASS: $frames frames of ${#numbers[@]} levels identical to tests/frames.sha256"
