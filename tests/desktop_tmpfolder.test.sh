#!/usr/bin/env bash
# rollaway FILE plays the file through a temporary folder of its own: the
# folder is gone however the game ends, also by a signal (a closed terminal,
# Ctrl+C, Ctrl+\, a reader gone from standard error's pipe, a kill), before
# the game has opened its window and once it plays, and with TMPDIR given
# relative to the folder the game started in. Headless: SDL's dummy video
# driver, no X server.
#
#   bash tests/desktop_tmpfolder.test.sh BUILD_DIR   (from the source folder; CTest does this)
set -uo pipefail

BUILD=$(cd "${1:?usage: bash tests/desktop_tmpfolder.test.sh BUILD_DIR}" && pwd) || exit 1
GAME=$BUILD/rollaway
read -r -a RUN <<<"${ROLLAWAY_RUN_PREFIX:-}"
# LeakSanitizer has nothing to say about a game ended by a signal.
export ASAN_OPTIONS=detect_leaks=0

WORK=$(mktemp -d "${TMPDIR:-/tmp}/rollaway-tmpfolder.XXXXXX")
GAME_PID=
cleanup() {
    [[ -n $GAME_PID ]] && kill -KILL "$GAME_PID" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [[ -s $WORK/game.err ]] && sed 's/^/    /' "$WORK/game.err" >&2
    exit 1
}

nowMs() {
    echo $(($(date +%s%N) / 1000000))
}

[[ -x $GAME ]] || fail "no game binary at $GAME"
printf '##########\n#S______E#\n##########\n@30@Hall@\n' >"$WORK/hall.txt"

# waitFor SECONDS WHAT COMMAND...: until COMMAND succeeds, or fail naming WHAT.
waitFor() {
    local deadline=$(($(nowMs) + $1 * 1000)) what=$2
    shift 2
    until "$@"; do
        kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended before $what"
        (($(nowMs) > deadline)) && fail "$what: not within the bound"
        sleep 0.02
    done
}

madeFolder() {
    [[ -n $(ls -A "$TMP") ]]
}

# Once it plays, the game works in its temporary folder.
playing() {
    [[ $(readlink "/proc/$GAME_PID/cwd") == "$TMP"/rollaway-level.* ]]
}

for when in made playing; do
    for signal in HUP INT QUIT PIPE TERM; do
        echo "-- SIG$signal once the folder is $when"
        rel=tmp-$signal-$when
        TMP=$WORK/$rel
        mkdir "$TMP"
        (cd "$WORK" && TMPDIR=$rel SDL_VIDEODRIVER=dummy exec "${RUN[@]}" "$GAME" hall.txt) \
            >"$WORK/game.out" 2>"$WORK/game.err" &
        GAME_PID=$!
        if [[ $when == made ]]; then
            waitFor 60 "the temporary folder" madeFolder
        else
            waitFor 60 "play in the temporary folder" playing
        fi
        kill "-$signal" "$GAME_PID"
        deadline=$(($(nowMs) + 30000))
        while kill -0 "$GAME_PID" 2>/dev/null; do
            (($(nowMs) > deadline)) && fail "SIG$signal: the game was still running 30 s later"
            sleep 0.02
        done
        status=0
        { wait "$GAME_PID"; } 2>/dev/null || status=$?
        GAME_PID=
        # The signal, not a shutdown of the game's own, ended it.
        ((status == 128 + $(kill -l "$signal"))) || fail "SIG$signal: status $status"
        [[ -z $(ls -A "$TMP") ]] || fail "SIG$signal: the game left $(ls -A "$TMP") in TMPDIR"
    done
done
echo "PASS"
