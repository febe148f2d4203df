#!/usr/bin/env bash
# End-to-end: the real game in a real X server, as a player meets it.
#
#   bash tests/e2e.test.sh BUILD_DIR      (from the source folder; CTest does this)
#
# Starts Xvfb, runs BUILD_DIR/rollaway in data/, presses real keys with
# xdotool and reads real screenshots (xwd + ImageMagick): the start sequence
# Get ready! -> Go! -> play, the tunnel moving, level 0 finished by holding
# the right arrow, its result lines, Return to the next level, a fall into a
# hole and the same level again, Esc to leave; then the start-up failures.
# Installs nothing: scripts/install-deps brings Xvfb, xdotool and ImageMagick.
# The X server, the screenshots and how texts are found in them: e2e_lib.sh.
# Needs no option of the game, so that every build's binary can run it.
set -uo pipefail

SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:?usage: bash tests/e2e.test.sh BUILD_DIR}" && pwd) || exit 1
GAME=$BUILD/rollaway
SNAPSHOT=$BUILD/snapshot
# shellcheck source=tests/e2e_lib.sh
source "$SRC/tests/e2e_lib.sh"

# The start sequence of level 0, sampled until play begins: each screenshot
# is B (nothing drawn yet), R (Get ready!), G (Get ready! and Go!) or P
# (neither: playing). Get ready! lasts a second and Go! half a second; when
# the screenshots came too far apart to catch one of them (a loaded machine),
# the game is started again, at most three times. Leaves the first
# screenshot of play in $WORK/shot.xwd.
startSequence() {
    local _
    for _ in 1 2 3; do
        startGame "$DATA"
        # gaps[i]: ms between the last screenshot of run i - 1 and the first of run i.
        local states="" gaps=() deadline=$(($(nowMs) + 60000)) seen state t last=0
        while :; do
            t=$(nowMs)
            shoot
            seen=$(look title0 ready go) || exit 1
            case $seen in
            110) state=R ;;
            111) state=G ;;
            100) state=P ;;
            0??) state=B ;;
            *) state="" ;;
            esac
            if [[ -n $state && $state != "${states: -1}" ]]; then
                states+=$state
                gaps+=($((t - last)))
            fi
            [[ -n $state ]] && last=$t
            [[ $state == P ]] && break
            ((t > deadline)) && fail "play did not begin within 60 s (saw $states)"
            sleep 0.02
        done
        # The screenshots as runs of one state each, e.g. BRGP.
        if [[ $states == BRGP || $states == RGP ]]; then
            echo "   screenshots went $states, runs ${gaps[*]:1} ms apart"
            return 0
        fi
        # A phase missing between two screenshots more than its length apart
        # was missed by the camera, not by the game.
        local gap=${gaps[${#states} - 1]}
        if [[ $states == BRP || $states == RP ]] && ((gap > 450)); then
            echo "   (screenshots ${gap} ms apart missed Go!; starting again)"
        elif [[ $states == BGP || $states == BP ]] && ((gap > 950)); then
            echo "   (screenshots ${gap} ms apart missed Get ready!; starting again)"
        else
            fail "the start sequence went $states, not B R G P (B blank, R Get ready!, G Go!, P playing)"
        fi
        kill "$GAME_PID" 2>/dev/null
        wait "$GAME_PID" 2>/dev/null
        GAME_PID=
    done
    fail "three starts in a row were too slow to watch"
}

# ---------------------------------------------------------------- the tests

startX

for n in 0 1; do
    [[ -f $DATA/level$n.txt ]] || fail "data/level$n.txt is missing"
done
markTitle title0 "$DATA" 0
markTitle title1 "$DATA" 1
[[ $(lookAt "$WORK/title0.black.bmp" title1) != 1 ]] ||
    fail "the status lines of levels 0 and 1 look alike; the test cannot tell them apart"
markText ready "$DATA" 200 140 "Get ready!"
markText go "$DATA" 230 160 "Go!"
markText finished "$DATA" 160 120 "Level finished!"
# The result lines' values depend on the run; their first words do not.
markText time "$DATA" 160 140 "Time:"
markText coins "$DATA" 160 160 "Coins:"

step "level 0 starts: Get ready!, then Go!, then play"
startSequence
[[ $(identify -format '%wx%h' "$WORK/shot.xwd") == 320x240 ]] ||
    fail "the window is $(identify -format '%wx%h' "$WORK/shot.xwd"), not 320x240"
colours=$(identify -format '%k' "$WORK/shot.xwd")
((colours >= 100)) || fail "the frame is nearly blank: $colours colours"
cp "$WORK/shot.xwd" "$WORK/play1.xwd"

step "the tunnel moves"
# Where the tunnel shows: the pixels that change while nothing else does.
"${TOOL_ASAN[@]}" "${RUN[@]}" "$SNAPSHOT" --data "$DATA" frame 0 playing 0 "$WORK/still-a.bmp" || fail "snapshot could not draw level 0"
"${TOOL_ASAN[@]}" "${RUN[@]}" "$SNAPSHOT" --data "$DATA" frame 0 playing 400 "$WORK/still-b.bmp" || fail "snapshot could not draw level 0"
convert "$WORK/still-a.bmp" "$WORK/still-b.bmp" -alpha off -compose difference -composite \
    -separate -evaluate-sequence max -threshold 0 "$WORK/tunnel.mask.png"
tunnelPixels=$(convert "$WORK/tunnel.mask.png" -format '%[fx:round(mean*w*h)]' info:)
((tunnelPixels >= 5000)) || fail "the tunnel shows in only $tunnelPixels pixels of level 0"
# Screenshots until a quarter of them changed; a loaded machine may draw
# few frames, so the bound is generous.
deadline=$(($(nowMs) + 30000))
while :; do
    shoot
    moved=$(convert "$WORK/play1.xwd" "$WORK/shot.xwd" -alpha off -compose difference -composite \
        -separate -evaluate-sequence max -threshold 0 "$WORK/tunnel.mask.png" -compose multiply -composite \
        -format '%[fx:round(mean*w*h)]' info:)
    ((moved * 4 >= tunnelPixels)) && break
    (($(nowMs) > deadline)) && fail "only $moved of $tunnelPixels tunnel pixels changed within 30 s"
    sleep 0.05
done

step "holding the right arrow finishes level 0"
xdotool keydown Right
await 30 "Level finished!" finished=1
await 10 "the time and bonus line" finished=1 time=1
await 10 "the coins line" finished=1 time=1 coins=1
xdotool keyup Right

step "Return starts level 1"
xdotool key Return
await 10 "level 1's title line" title1=1 finished=0

step "Esc quits with status 0"
pressEscAndExit

step "falling into a hole shows Fall off!, then the same level again"
FALL=$WORK/fall
mkdir "$FALL"
cp "$DATA/texture17.bmp" "$DATA/tiles2.bmp" "$DATA/font.bmp" "$FALL/"
# The exit is off the ball's row: a frame held up by a loaded machine runs
# every step it owes, and after the fall those steps could carry the ball on
# to an exit ahead of it.
printf 'S__....\n______E\n@30@A hole to fall in@\n' >"$FALL/level0.txt"
printf 'S_E\n@30@Not this one@\n' >"$FALL/level1.txt"
markTitle fallTitle0 "$FALL" 0
markTitle fallTitle1 "$FALL" 1
markText fall "$FALL" 200 140 "Fall off!"
startGame "$FALL"
await 60 "Get ready! of the level with a hole" fallTitle0=1 ready=1
xdotool keydown Right
await 30 "Fall off!" fallTitle0=1 fall=1
await 10 "the same level again" fallTitle0=1 fallTitle1=0 ready=1 fall=0
# A key held through the restart sends no new press, yet it still steers.
await 30 "Fall off! again, the right arrow held through the restart" fallTitle0=1 fall=1
xdotool keyup Right
pressEscAndExit

step "a game stopped on its way to the exit finishes there, once"
# The game is stopped for 2 s a second into the roll; when it goes on, one
# frame catches up with all the steps, the exit among them. The finish must
# end them: the steps after it would roll the ball on into the hole behind
# the exit and pay the bonus again for each one over the exit. With a time
# limit of 0 a finish is worth 100 whenever it comes.
STALL=$WORK/stall
mkdir "$STALL"
cp "$DATA/texture17.bmp" "$DATA/tiles2.bmp" "$DATA/font.bmp" "$STALL/"
printf '########################################\n#S____________________________________E.\n'\
'########################################\n@0@Stopped on the way@\n' >"$STALL/level0.txt"
markTitle stallTitle "$STALL" 0
markText score100 "$STALL" 5 22 "Score:100"
startGame "$STALL"
await 60 "Get ready! of the long hall" stallTitle=1 ready=1
xdotool keydown Right
await 10 "play in the long hall" stallTitle=1 ready=0 go=0
sleep 1
kill -STOP "$GAME_PID"
sleep 2
kill -CONT "$GAME_PID"
await 30 "Level finished! with a score of 100" finished=1 score100=1 fall=0
xdotool keyup Right
pressEscAndExit

step "start-up failures"
# expectFailure WHAT FOLDER MESSAGE [VAR=VALUE...]: the game, started in
# FOLDER, prints MESSAGE at the start of its standard error and ends with 1.
expectFailure() {
    local what=$1 folder=$2 message=$3
    shift 3
    local status=0
    (cd "$folder" && exec env "$@" timeout 60 "${RUN[@]}" "$GAME") >"$WORK/fail.out" 2>"$WORK/fail.err" || status=$?
    ((status == 1)) || fail "$what: status $status, not 1 (stderr: $(head -c 300 "$WORK/fail.err"))"
    [[ $(head -c ${#message} "$WORK/fail.err") == "$message" ]] ||
        fail "$what: standard error does not start with \"$message\": $(head -c 300 "$WORK/fail.err")"
}
expectFailure "a video driver that does not exist" "$DATA" "Unable to init SDL: " SDL_VIDEODRIVER=nosuchdriver
mkdir "$WORK/empty"
mkdir "$WORK/nolevels"
cp "$DATA/texture17.bmp" "$DATA/tiles2.bmp" "$DATA/font.bmp" "$WORK/nolevels/"
if grep -q '^ROLLAWAY_PLATFORM:STRING=desktop$' "$BUILD/CMakeCache.txt" 2>/dev/null; then
    # The desktop build looks before it opens a window (desktop_e2e has the rest).
    expectFailure "a folder without the game's files" "$WORK/empty" "rollaway: no level0.txt in the working folder"
    expectFailure "a folder without level files" "$WORK/nolevels" "rollaway: no level0.txt in the working folder"
else
    expectFailure "a folder without the images" "$WORK/empty" "Unable to load texture17.bmp"
    expectFailure "a folder without level files" "$WORK/nolevels" "Unable to open level0.txt"
fi

echo "PASS"
