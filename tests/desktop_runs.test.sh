#!/usr/bin/env bash
# End-to-end, runs on the desktop: a level finished with real keys keeps its
# run in the data folder, and `--watch 0` plays it back with no key pressed:
# "Level finished!" with the same "Time:" line, then the game leaves. The
# way levelsolve finds, written with --run, finishes its level under
# --replay. Neither a replay nor the ghost is a finish of the player's: the
# records count the player's finishes alone, no run is kept for a replay,
# and a replay's results show no "New best!" or "Best:" line. A replay and
# --records need no level folder. Damaged and foreign run files are refused before any window, and
# a damaged kept run is set aside. Helpers: e2e_lib.sh.
#
#   bash tests/desktop_runs.test.sh BUILD_DIR   (from the source folder; CTest does this)
set -uo pipefail

SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:?usage: bash tests/desktop_runs.test.sh BUILD_DIR}" && pwd) || exit 1
GAME=$BUILD/rollaway
SNAPSHOT=$BUILD/snapshot
E2E_NAME=desktop-runs
# shellcheck source=tests/e2e_lib.sh
source "$SRC/tests/e2e_lib.sh"

XDG_DATA_HOME=$WORK/xdg
RUNS=$XDG_DATA_HOME/rollaway/runs

# headerNumber FILE OFFSET: the little-endian 32-bit number at OFFSET.
headerNumber() {
    od -An -t u4 -j "$2" -N 4 "$1" | tr -d ' '
}

# resultLine MS LIMIT: the results screen's time line for a finish MS ms
# into play of a level with a limit of LIMIT seconds.
resultLine() {
    awk -v ms="$1" -v limit="$2" 'BEGIN {
        e = ms / 1000; bonus = 25 * int(limit - e); if (bonus < 0) bonus = 0
        printf "Time:%0.2fs Bonus:%d", e, bonus }'
}

# finishesOf LEVEL: how often --records says shipped level LEVEL was
# finished (0 when it has no row).
finishesOf() {
    local table
    table=$(cd "$DATA" && "${RUN[@]}" "$GAME" --records) || fail "--records failed"
    awk -v n="$1" '$1 == n { found = $4 } END { print found + 0 }' <<<"$table"
}

# noteUnderCoins NOTE...: takes screenshots (for up to 10 s) until the
# results' coins line shows, then fails if any NOTE shows under it in that
# screenshot: the note and the line are drawn from the same frame on.
noteUnderCoins() {
    local deadline=$(($(nowMs) + 10000)) seen note i
    while :; do
        shoot
        seen=$(look coins "$@") || exit 1
        [[ ${seen:0:1} == 1 ]] && break
        (($(nowMs) > deadline)) && fail "the results' coins line not seen within 10 s (last saw $seen)"
        sleep 0.02
    done
    i=1
    for note in "$@"; do
        [[ ${seen:i:1} != 1 ]] || fail "the results show the player's note ('$note') under the coins line"
        i=$((i + 1))
    done
}

# refused WHAT ARG...: the game says why on standard error and ends with 1
# before opening a window (no video driver works, so one that went on would
# say "Unable to init SDL").
refused() {
    local what=$1 status=0
    shift
    (cd "$DATA" && exec env SDL_VIDEODRIVER=nosuchdriver timeout 20 "${RUN[@]}" "$GAME" "$@") \
        >"$WORK/run.out" 2>"$WORK/run.err" || status=$?
    ! grep -q "Unable to init SDL" "$WORK/run.err" || fail "$what: the game went on to open its window"
    ((status == 1)) || fail "$what: status $status, not 1 ($(cat "$WORK/run.err"))"
}

step "--watch before any run is kept: said, no window"
refused "--watch 0 with nothing kept" --watch 0
grep -qF "rollaway: no run of level0.txt is kept yet" "$WORK/run.err" || fail "said: $(cat "$WORK/run.err")"

startX
markText finished "$DATA" 160 120 "Level finished!"
markText ready "$DATA" 200 140 "Get ready!"
markText go "$DATA" 230 160 "Go!"
# The results' coins line, and the note the records add under it for the
# player's own finish, drawn in the same frame.
markText coins "$DATA" 160 160 "Coins:100%"
markText newBest "$DATA" 160 180 "New best!"

step "level 0 finished with real keys keeps its run (and --save-runs writes it)"
mkdir "$WORK/saved"
startGame "$DATA" --save-runs "$WORK/saved"
await 60 "play" ready=0 go=0
xdotool keydown Right
await 30 "Level finished!" finished=1
xdotool keyup Right
# The run is written once the results show; its new file renamed into place.
for ((waited = 0; waited < 100; ++waited)); do
    kept=("$RUNS"/*.run)
    saved=("$WORK/saved"/level0-*.run)
    [[ -f ${kept[0]} && -f ${saved[0]} ]] && break
    sleep 0.1
done
[[ -f ${kept[0]} && ${#kept[@]} == 1 ]] || fail "no one run kept in $RUNS after 10 s: $(ls -A "$RUNS" 2>&1)"
level0=$(sha256sum "$DATA/level0.txt" | cut -d' ' -f1)
[[ ${kept[0]} == "$RUNS/$level0.run" ]] || fail "kept as ${kept[0]}, not under the level's hash $level0"
[[ -f ${saved[0]} && ${#saved[@]} == 1 ]] || fail "--save-runs wrote: $(ls -A "$WORK/saved")"
cmp -s "${saved[0]}" "${kept[0]}" || fail "the saved run differs from the kept one"
ms=$(headerNumber "${kept[0]}" 16)
line=$(resultLine "$ms" 15)
echo "   kept a run of $ms ms: $line"
markText time "$DATA" 160 140 "$line"
await 10 "the results' time line" finished=1 time=1
await 10 "the player's new best" coins=1 newBest=1
pressEscAndExit
(($(finishesOf 0) == 1)) || fail "--records counts $(finishesOf 0) finishes of level 0 after one"
best=$(awk -v ms="$ms" 'BEGIN { printf "Best:%0.2fs", ms / 1000 }')
markText best "$DATA" 160 180 "$best"

step "--watch 0 plays it back: the same results with no key pressed, then leaves"
startGame "$DATA" --watch 0
await 60 "the replay's results" finished=1 time=1
# The replay's finish is not the player's: no "Best:" line under its coins.
noteUnderCoins best newBest
start=$(nowMs)
while kill -0 "$GAME_PID" 2>/dev/null; do
    (($(nowMs) - start > 30000)) && fail "the replay did not leave within 30 s of its results"
    sleep 0.05
done
status=0
wait "$GAME_PID" || status=$?
GAME_PID=
((status == 0)) || fail "the replay ended with status $status"
grep -q "^Replayed 'First roll': finished after" "$WORK/game.out" || fail "the replay said: $(cat "$WORK/game.out")"
[[ ! -s $WORK/game.err ]] || fail "the replay complained: $(cat "$WORK/game.err")"
(($(finishesOf 0) == 1)) || fail "--records counts $(finishesOf 0) finishes of level 0 after one and a replay"

step "a slower finish of level 0 leaves the faster kept run (the ghost) as it was"
mkdir "$WORK/saved2"
startGame "$DATA" --save-runs "$WORK/saved2"
await 60 "play" ready=0 go=0
# Held back a while before rolling: the run is slower whatever the load.
sleep 1
xdotool keydown Right
await 30 "Level finished!" finished=1
xdotool keyup Right
# The run is saved before the kept one is weighed, in the same pass.
for ((waited = 0; waited < 100; ++waited)); do
    slower=("$WORK/saved2"/level0-*.run)
    [[ -f ${slower[0]} ]] && break
    sleep 0.1
done
[[ -f ${slower[0]} ]] || fail "no slower run saved in 10 s"
pressEscAndExit
slowMs=$(headerNumber "${slower[0]}" 16)
((slowMs > ms)) || fail "the second finish took $slowMs ms, not more than $ms"
keptMs=$(headerNumber "$RUNS/$level0.run" 16)
((keptMs == ms)) || fail "the kept run is of $keptMs ms after a finish of $slowMs ms; it was $ms ms"
# Played beside the ghost: the player's two finishes and nothing of the ghost's.
(($(finishesOf 0) == 2)) || fail "--records counts $(finishesOf 0) finishes of level 0 after two and a replay"

step "levelsolve --run, then --replay: the level is finished, and no record of it kept"
"${TOOL_ASAN[@]}" "${RUN[@]}" "$BUILD/levelsolve" --coins --run "$WORK/level2.run" "$DATA/level2.txt" 2>"$WORK/solve.err" ||
    fail "levelsolve failed: $(cat "$WORK/solve.err")"
# In a folder without levels or images: the run carries its level, and the
# game finds its images as for any folder without them.
mkdir "$WORK/nothing"
startGame "$WORK/nothing" --replay "$WORK/level2.run"
await 60 "the solution's finish" finished=1
noteUnderCoins newBest
start=$(nowMs)
while kill -0 "$GAME_PID" 2>/dev/null; do
    (($(nowMs) - start > 30000)) && fail "the replay did not leave"
    sleep 0.05
done
wait "$GAME_PID"
GAME_PID=
grep -q "^Replayed 'Mind the gap': finished after" "$WORK/game.out" || fail "the replay said: $(cat "$WORK/game.out")"
(($(finishesOf 2) == 0)) || fail "--records counts $(finishesOf 2) finishes of level 2, which only a replay finished"
[[ ! -e $RUNS/$(sha256sum "$DATA/level2.txt" | cut -d' ' -f1).run ]] || fail "the replay kept its run as the player's"

step "--records in a folder without levels: what is kept, unnumbered"
status=0
(cd "$WORK/nothing" && exec "${RUN[@]}" "$GAME" --records) >"$WORK/records.out" 2>"$WORK/records.err" || status=$?
((status == 0)) || fail "--records ended with status $status: $(cat "$WORK/records.err")"
grep -qE "^- +[0-9.]+s +[0-9]+ +2 +First roll$" "$WORK/records.out" || fail "--records printed: $(cat "$WORK/records.out")"
[[ -z $(ls -A "$WORK/nothing") ]] || fail "the queries wrote into their folder: $(ls -A "$WORK/nothing")"

step "run files that cannot be played: refused with their reason"
cp "$WORK/level2.run" "$WORK/v9.run"
printf '\x09' | dd of="$WORK/v9.run" bs=1 seek=8 conv=notrunc 2>/dev/null
head -c 60 "$WORK/level2.run" >"$WORK/short.run"
for case in "v9.run:a run file of version 9" "short.run:cut short" "missing.run:cannot open it" \
    "../level2.run:not a run file"; do
    file=${case%%:*}
    [[ $file == ../level2.run ]] && file=$DATA/level2.txt || file=$WORK/$file
    refused "--replay ${case%%:*}" --replay "$file"
    grep -qF "${case#*:}" "$WORK/run.err" || fail "--replay ${case%%:*} said: $(cat "$WORK/run.err")"
done

step "a damaged kept run is set aside with one line"
printf 'ROLLAWAY\x01\x00 damaged' >"$RUNS/$level0.run"
refused "--watch 0 of a damaged run" --watch 0
[[ $(grep -c "is damaged" "$WORK/run.err") == 1 ]] || fail "said: $(cat "$WORK/run.err")"
aside=("$RUNS/$level0.run".bad-*)
[[ -f ${aside[0]} && ! -e $RUNS/$level0.run ]] || fail "not set aside: $(ls -A "$RUNS")"

step "--no-records reads and writes nothing"
rm -rf "$XDG_DATA_HOME"
refused "--watch with --no-records" --watch 0 --no-records
[[ ! -e $XDG_DATA_HOME ]] || fail "--no-records made $(find "$XDG_DATA_HOME")"
echo "PASS"
