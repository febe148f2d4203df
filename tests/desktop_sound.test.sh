#!/usr/bin/env bash
# The desktop's sound device, end to end with SDL's disk audio driver (it
# writes what the game plays to a file): a replayed run is heard (samples
# that are not all silence), and --mute plays silence; with no device
# (SDL_AUDIODRIVER=nonexistent, or ALSA without the card asked for) one
# line says so and the replay plays on.
# --replay RUN --write-sound FILE writes the same bytes as runsound, with
# and without the music and the mute; the options given are kept in the
# settings file beside the records, and --no-records keeps none.
#
#   bash tests/desktop_sound.test.sh BUILD_DIR   (from the source folder; CTest does this)
set -uo pipefail

SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:?usage: bash tests/desktop_sound.test.sh BUILD_DIR}" && pwd) || exit 1
GAME=$BUILD/rollaway
DATA=$SRC/data
WORK=$(mktemp -d /tmp/rollaway-sound-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
export XDG_DATA_HOME=$WORK/xdg
export SDL_VIDEODRIVER=dummy
# As the other end-to-end tests: the tools keep what they load until exit.
export ASAN_OPTIONS=detect_leaks=0
# The longest any replay here takes, far above what it needs.
BOUND=120

fail()
{
    echo "FAIL: $*" >&2
    exit 1
}
step()
{
    echo "== $*"
}
# True when the file holds a sample other than 0.
heard()
{
    [[ -n $(od -An -v -tx1 "$1" | tr -d ' \n0' | head -c1) ]]
}

step "a run of level 1, found by levelsolve"
"$BUILD/levelsolve" --coins --run "$WORK/level1.run" "$DATA/level1.txt" >"$WORK/solve.out" 2>&1 ||
    fail "levelsolve: $(tail -3 "$WORK/solve.out")"

step "--write-sound writes what runsound writes, byte for byte"
for extra in "" "--no-music" "--mute" "--volume 35"; do
    # shellcheck disable=SC2086
    timeout $BOUND "$BUILD/runsound" --data "$DATA" $extra "$WORK/level1.run" "$WORK/tool.wav" >/dev/null ||
        fail "runsound $extra failed"
    # shellcheck disable=SC2086
    (cd "$WORK" && timeout $BOUND "$GAME" --data "$DATA" --replay level1.run $extra --write-sound game.wav \
        >"$WORK/write.out" 2>"$WORK/write.err") || fail "--write-sound $extra: $(cat "$WORK/write.err")"
    cmp "$WORK/tool.wav" "$WORK/game.wav" || fail "--write-sound $extra differs from runsound's"
    [[ ! -s $WORK/write.err ]] || fail "--write-sound $extra said: $(cat "$WORK/write.err")"
done
[[ ! -e $XDG_DATA_HOME/rollaway/settings ]] || fail "--write-sound kept settings"
(cd "$WORK" && "$GAME" --data "$DATA" --write-sound x.wav >/dev/null 2>"$WORK/write.err") && fail "--write-sound alone ran"
grep -q "given with '--replay'" "$WORK/write.err" || fail "--write-sound alone said: $(cat "$WORK/write.err")"

# The disk driver writes a buffer each 10 ms, about as a device asks.
export SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=10
replay()
{
    local out=$1
    shift
    rm -f "$out"
    SDL_DISKAUDIOFILE=$out timeout $BOUND "$GAME" --data "$DATA" --fps 100 --replay "$WORK/level1.run" "$@" \
        >"$WORK/game.out" 2>"$WORK/game.err" || fail "the replay ($*) ended with $?: $(cat "$WORK/game.err")"
    grep -q "^Replayed 'Coin trail': finished" "$WORK/game.out" || fail "the replay ($*) said: $(cat "$WORK/game.out")"
    [[ -s $out ]] || fail "the device ($*) was given no samples"
}

step "a replay is heard on the device"
replay "$WORK/device.raw"
heard "$WORK/device.raw" || fail "the device played silence only"

step "--mute: the device plays silence (and the choice is kept)"
replay "$WORK/muted.raw" --mute
heard "$WORK/muted.raw" && fail "the muted device played sound"
grep -qx "mute 1" "$XDG_DATA_HOME/rollaway/settings" || fail "kept: $(cat "$XDG_DATA_HOME/rollaway/settings")"
replay "$WORK/muted.raw"
heard "$WORK/muted.raw" && fail "the next game forgot the mute"
rm -f "$XDG_DATA_HOME/rollaway/settings"

step "--no-records keeps no settings"
replay "$WORK/device.raw" --no-records --volume 30 --no-music
[[ ! -e $XDG_DATA_HOME/rollaway/settings ]] || fail "--no-records kept: $(cat "$XDG_DATA_HOME/rollaway/settings")"
heard "$WORK/device.raw" || fail "the effects alone played silence only"

step "no device: one line, and the replay plays on"
# A driver SDL does not have, and ALSA asked for a card that is not there
# (ALSA would say a line of its own).
for device in "nonexistent" "alsa rollaway_no_such_card"; do
    read -r driver card <<<"$device"
    SDL_AUDIODRIVER=$driver AUDIODEV=${card:-} timeout $BOUND "$GAME" --data "$DATA" --fps 0 \
        --replay "$WORK/level1.run" >"$WORK/game.out" 2>"$WORK/game.err" || fail "$driver: the replay ended with $?"
    grep -q "^Replayed 'Coin trail': finished" "$WORK/game.out" || fail "$driver: $(cat "$WORK/game.out")"
    (($(wc -l <"$WORK/game.err") == 1)) || fail "$driver: it said: $(cat "$WORK/game.err")"
    grep -q "^rollaway: no sound: " "$WORK/game.err" || fail "$driver: it said: $(cat "$WORK/game.err")"
done

echo "PASS"
