#!/usr/bin/env bash
# The records the desktop keeps, as a player meets them: level 0 finished
# with real keys, --records lists it, a slower finish shows "Best:" with the
# first time and a faster one "New best!", --continue begins at level 1.
# Then the file under strain: two games saving at once keep both, a game
# killed between writing and renaming leaves the old file whole, a damaged
# file is set aside with its good lines kept, and a folder that cannot be
# written (read-only, full) gives one warning while play goes on. Every
# game here keeps its records in a temporary folder. Helpers: e2e_lib.sh.
set -uo pipefail

SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:?usage: bash tests/desktop_records.test.sh BUILD_DIR}" && pwd) || exit 1
GAME=$BUILD/rollaway
SNAPSHOT=$BUILD/snapshot
E2E_NAME=records
# shellcheck source=tests/e2e_lib.sh
source "$SRC/tests/e2e_lib.sh"

RECORDS=$XDG_DATA_HOME/rollaway/records

# records [ARG...]: what --records prints (status 0 asked for).
records() {
    local out status=0
    out=$(cd "$DATA" && env -u DISPLAY timeout 30 "${RUN[@]}" "$GAME" --records "$@" 2>"$WORK/records.err") || status=$?
    ((status == 0)) || fail "--records ended with status $status: $(cat "$WORK/records.err")"
    printf '%s\n' "$out"
}

# The best time --records shows for level 0, e.g. 3.12s.
bestOfLevel0() {
    records | awk '$1 == "0" { print $2 }'
}

# finishLevel0 DELAY_S: waits for play, then holds the right arrow from
# DELAY_S seconds into it (0: already held when play begins, the fastest
# run there is), until "Level finished!" shows.
finishLevel0() {
    local delay=$1
    await 60 "level 0's Get ready!" ready=1
    if [[ $delay == 0 ]]; then
        # Held from Get ready on: the level was loaded before it, so the
        # key stays held into play.
        xdotool keydown Right
    fi
    await 60 "level 0's play" ready=0 go=0
    if [[ $delay != 0 ]]; then
        # The point is only a later start than the other run's.
        sleep "$delay"
        xdotool keydown Right
    fi
    await 60 "level 0's results" finished=1
    xdotool keyup Right
}

startX
markTitle title0 "$DATA" 0
markTitle title1 "$DATA" 1
markText ready "$DATA" 200 140 "Get ready!"
markText go "$DATA" 230 160 "Go!"
markText finished "$DATA" 160 120 "Level finished!"
markText coins "$DATA" 160 160 "Coins:"
markText newbest "$DATA" 160 180 "New best!"

step "a first finish of level 0 with real keys, and --records lists it"
[[ $(records) == *"No level finished yet."* ]] || fail "a new folder already has records: $(records)"
startGame "$DATA" --scale 1
finishLevel0 1
await 30 "the results' last line" coins=1 newbest=1
pressEscAndExit
[[ -f $RECORDS ]] || fail "no records file at $RECORDS after a finish"
first=$(bestOfLevel0)
[[ $first =~ ^[0-9]+\.[0-9][0-9]s$ ]] || fail "--records does not list level 0 with a time: $(records)"
records | grep -q "^0 .*First roll$" || fail "level 0 is not listed with its title: $(records)"
echo "   level 0 in $first"

step "a slower finish shows Best: with the first time"
markText best "$DATA" 160 180 "Best:$first"
startGame "$DATA" --scale 1
finishLevel0 3
await 30 "Best:$first under the results" coins=1 best=1 newbest=0
[[ $(bestOfLevel0) == "$first" ]] || fail "a slower finish changed the best time to $(bestOfLevel0)"

step "a faster finish (R plays the level again) shows New best!"
xdotool key r
finishLevel0 0
await 30 "New best! under the results" coins=1 newbest=1 best=0
pressEscAndExit
faster=$(bestOfLevel0)
[[ $faster != "$first" ]] || fail "the faster finish did not become the best time ($faster)"
finishes=$(records | awk '$1 == "0" { print $4 }')
[[ $finishes == 3 ]] || fail "level 0 shows $finishes finishes, not 3"
echo "   level 0 now in $faster, finished $finishes times"

step "--continue begins at level 1, the first level not yet finished"
startGame "$DATA" --scale 1 --continue
await 60 "level 1's title with --continue" title1=1 title0=0
pressEscAndExit

step "--no-records neither reads nor writes"
before=$(sha256sum "$RECORDS")
startGame "$DATA" --scale 1 --no-records
finishLevel0 0
await 30 "the coins line" coins=1
await 5 "no records line with --no-records" newbest=0 best=0
pressEscAndExit
[[ $(sha256sum "$RECORDS") == "$before" ]] || fail "--no-records changed the records file"

# ---------------------------------------------------------------- the file under strain
# A level with no start cell starts the ball at 0,0: over its exit, the game
# finishes it by itself at the first step of play.
autoFolder() {
    mkdir -p "$WORK/$1"
    printf 'E__\n___\n@10@%s@' "$2" >"$WORK/$1/level0.txt"
}
autoFolder one "Alone one"
autoFolder two "Alone two"

# runAuto HOME_DIR FOLDER [ENV...]: a game on the dummy video driver in
# FOLDER's level, its records under HOME_DIR; GAME_PID is set.
runAuto() {
    local home=$1 folder=$2
    shift 2
    (cd "$DATA" && exec env XDG_DATA_HOME="$home" SDL_VIDEODRIVER=dummy "$@" "${RUN[@]}" "$GAME" \
        --data "$WORK/$folder") >"$WORK/$folder.out" 2>"$WORK/$folder.err" &
}

# awaitRecord HOME TITLE: the records file under HOME holds TITLE (60 s).
awaitRecord() {
    local deadline=$(($(nowMs) + 60000))
    until grep -q " $2\$" "$1/rollaway/records" 2>/dev/null; do
        (($(nowMs) > deadline)) && fail "no record of '$2' in $1/rollaway/records within 60 s"
        sleep 0.05
    done
}

step "two games saving at the same moment both keep their records"
# The first holds the lock between its read and its write for five
# seconds; the second starts then, finishes and saves within that time, and
# must wait for the first to write.
runAuto "$WORK/both" one ROLLAWAY_TEST_RECORDS_HOLD_MS=5000
ONE=$!
deadline=$(($(nowMs) + 60000))
until [[ -e $WORK/both/rollaway/records.test-holding ]]; do
    (($(nowMs) > deadline)) && fail "the first game did not begin its save within 60 s"
    sleep 0.02
done
runAuto "$WORK/both" two
TWO=$!
awaitRecord "$WORK/both" "Alone one"
awaitRecord "$WORK/both" "Alone two"
kill "$ONE" "$TWO"
wait "$ONE" "$TWO" 2>/dev/null
grep -q " Alone one$" "$WORK/both/rollaway/records" || fail "the second save lost the first: $(cat "$WORK/both/rollaway/records")"

step "a game killed between writing and renaming leaves the old file"
cp -r "$WORK/both" "$WORK/killed"
old=$(sha256sum <"$WORK/killed/rollaway/records")
autoFolder three "Alone three"
runAuto "$WORK/killed" three ROLLAWAY_TEST_STOP_BEFORE_RENAME="$WORK/at-rename"
KILLED=$!
deadline=$(($(nowMs) + 60000))
until [[ -e $WORK/at-rename ]]; do
    (($(nowMs) > deadline)) && fail "the game's save did not reach its rename within 60 s"
    sleep 0.05
done
kill -9 "$KILLED"
wait "$KILLED" 2>/dev/null
[[ $(sha256sum <"$WORK/killed/rollaway/records") == "$old" ]] || fail "the kill changed the records file"
XDG_DATA_HOME=$WORK/killed records >/dev/null
[[ ! -s $WORK/records.err ]] || fail "the file left by the kill reads as damaged: $(cat "$WORK/records.err")"
ls "$WORK/killed/rollaway" | grep -q 'records.new-' && fail "the next game did not clear the cut-off save's new file"

step "a damaged file is set aside, its good lines kept"
mkdir -p "$WORK/damaged/rollaway"
good=$(grep ' Alone two$' "$WORK/both/rollaway/records")
printf 'rollaway-records 1\n%s\nlevel nonsense\n\001\002\377\n' "$good" >"$WORK/damaged/rollaway/records"
listed=$(XDG_DATA_HOME=$WORK/damaged records)
[[ $(wc -l <"$WORK/records.err") == 1 ]] || fail "not one line on standard error: $(cat "$WORK/records.err")"
grep -q "damaged.*set aside as $WORK/damaged/rollaway/records.bad-" "$WORK/records.err" ||
    fail "the message does not say where the file went: $(cat "$WORK/records.err")"
ls "$WORK/damaged/rollaway/"records.bad-* >/dev/null 2>&1 || fail "no records.bad-* beside"
[[ $listed == *"Alone two"* ]] || fail "the good line was lost: $listed"
grep -q ' Alone two$' "$WORK/damaged/rollaway/records" || fail "the good lines were not written back"
XDG_DATA_HOME=$WORK/damaged records >/dev/null
[[ ! -s $WORK/records.err ]] || fail "the written-back file still reads as damaged"

# playsOn HOME FOLDER WHAT [ENV...]: the game finishes its level with the
# folder unwritable, says so in one line, and is still running.
playsOn() {
    local home=$1 folder=$2 what=$3
    shift 3
    runAuto "$home" "$folder" "$@"
    local pid=$! deadline=$(($(nowMs) + 60000))
    until [[ -s $WORK/$folder.err ]]; do
        kill -0 "$pid" 2>/dev/null || fail "$what: the game ended: $(cat "$WORK/$folder.err")"
        (($(nowMs) > deadline)) && fail "$what: no warning within 60 s"
        sleep 0.05
    done
    # The warning comes with the save after the finish; play goes on.
    sleep 0.5
    kill -0 "$pid" 2>/dev/null || fail "$what: the game ended: $(cat "$WORK/$folder.err")"
    kill "$pid"
    wait "$pid" 2>/dev/null
    [[ $(wc -l <"$WORK/$folder.err") == 1 ]] || fail "$what: not one line: $(cat "$WORK/$folder.err")"
    grep -q "playing on" "$WORK/$folder.err" || fail "$what: $(cat "$WORK/$folder.err")"
    echo "   $what: $(cat "$WORK/$folder.err")"
}

step "a full disk and a read-only folder: one warning, play goes on"
if [[ $(id -u) == 0 ]] && mkdir -p "$WORK/tiny" && mount -t tmpfs -o size=16k tmpfs "$WORK/tiny" 2>/dev/null; then
    mkdir -p "$WORK/tiny/rollaway"
    cp "$WORK/both/rollaway/records" "$WORK/tiny/rollaway/"
    : >"$WORK/tiny/rollaway/records.lock"
    dd if=/dev/zero of="$WORK/tiny/fill" bs=1k count=64 2>/dev/null
    before=$(sha256sum <"$WORK/tiny/rollaway/records")
    playsOn "$WORK/tiny" one "full disk (a 16 KB tmpfs)"
    [[ $(sha256sum <"$WORK/tiny/rollaway/records") == "$before" ]] || { umount "$WORK/tiny"; fail "the full disk broke the file"; }
    rm -f "$WORK/tiny/fill"
    mount -o remount,ro "$WORK/tiny"
    playsOn "$WORK/tiny" two "read-only folder (a read-only tmpfs)"
    umount "$WORK/tiny"
else
    playsOn "$WORK/full" one "full disk (the test hook)" ROLLAWAY_TEST_WRITE_ERROR=ENOSPC
    mkdir -p "$WORK/ro/rollaway"
    chmod 500 "$WORK/ro/rollaway"
    playsOn "$WORK/ro" two "read-only folder"
    chmod 700 "$WORK/ro/rollaway"
fi

echo "PASS"
