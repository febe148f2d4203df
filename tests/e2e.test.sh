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
#
# Texts are found without knowing what lies under them. A glyph pixel is the
# average of its ink and what is beneath, after the character's own shadow
# has darkened that; where white ink's shadow has made the ground black, the
# pixel is the same whatever the tunnel, board or ball showed there. Those
# pixels are found by drawing each text with tools/snapshot on black and on
# white: the ones that come out equal (and not black) are the text's mark,
# and a screenshot shows the text when nearly all of them match exactly.
set -uo pipefail

SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:?usage: bash tests/e2e.test.sh BUILD_DIR}" && pwd) || exit 1
GAME=$BUILD/rollaway
SNAPSHOT=$BUILD/snapshot
DATA=$SRC/data
# The emulator of a cross build (qemu-arm -L SYSROOT) goes in front of the
# game and the tools; empty for a build for this machine.
read -r -a RUN <<<"${ROLLAWAY_RUN_PREFIX:-}"
# LeakSanitizer reports small leaks inside libX11 at exit and would turn the
# game's status 0 into 1; the sanitizer build still catches memory errors.
export ASAN_OPTIONS=detect_leaks=0

WORK=$(mktemp -d "${TMPDIR:-/tmp}/rollaway-e2e.XXXXXX")
XVFB_PID=
GAME_PID=

cleanup() {
    if [[ -n $GAME_PID ]]; then
        kill "$GAME_PID" 2>/dev/null
        wait "$GAME_PID" 2>/dev/null
    fi
    if [[ -n $XVFB_PID ]]; then
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# Keeps the last screenshot (and the game's error output) where the build
# folder is, so that a failure can be looked at afterwards.
fail() {
    echo "FAIL: $*" >&2
    local keep=$BUILD/e2e-failure
    mkdir -p "$keep"
    [[ -f $WORK/shot.xwd ]] && convert "$WORK/shot.xwd" "$keep/last-shot.png" 2>/dev/null &&
        echo "  last screenshot: $keep/last-shot.png" >&2
    if [[ -s $WORK/game.err ]]; then
        echo "  the game's standard error:" >&2
        sed 's/^/    /' "$WORK/game.err" >&2
    fi
    exit 1
}

step() {
    echo "-- $*"
}

nowMs() {
    echo $(($(date +%s%N) / 1000000))
}

for tool in Xvfb xdotool xwd convert identify timeout; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps installs it)"
done
[[ -x $GAME ]] || fail "no game binary at $GAME"
[[ -x $SNAPSHOT ]] || fail "no snapshot tool at $SNAPSHOT"

# ---------------------------------------------------------------- X server

# -noreset: by default the server resets when its last client leaves, and a
# game started during the reset cannot connect.
startX() {
    local base=$((100 + RANDOM % 800)) n try
    for try in $(seq 0 29); do
        n=$((base + try))
        [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
        Xvfb ":$n" -screen 0 640x480x24 -nolisten tcp -noreset >"$WORK/xvfb.log" 2>&1 &
        XVFB_PID=$!
        local i
        for i in $(seq 100); do
            kill -0 "$XVFB_PID" 2>/dev/null || break
            if [[ -S /tmp/.X11-unix/X$n ]] && DISPLAY=:$n xdotool getdisplaygeometry >/dev/null 2>&1; then
                export DISPLAY=:$n
                return 0
            fi
            sleep 0.1
        done
        # Someone else took the number, or the server did not come up.
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
        XVFB_PID=
    done
    cat "$WORK/xvfb.log" >&2
    fail "could not start Xvfb on a free display"
}

# ---------------------------------------------------------------- texts

declare -A MARK_GEOMETRY MARK_PIXELS

# markText NAME DATA_DIR X Y TEXT: the mark of TEXT drawn at X,Y with the
# font of DATA_DIR, cut to its bounding box.
markText() {
    local name=$1 data=$2 x=$3 y=$4 text=$5
    "${RUN[@]}" "$SNAPSHOT" --data "$data" text "$x" "$y" 0x000000 "$WORK/$name.black.bmp" "$text" ||
        fail "snapshot could not draw \"$text\""
    "${RUN[@]}" "$SNAPSHOT" --data "$data" text "$x" "$y" 0xFFFFFF "$WORK/$name.white.bmp" "$text" ||
        fail "snapshot could not draw \"$text\""
    convert "$WORK/$name.black.bmp" "$WORK/$name.white.bmp" -alpha off -compose difference -composite \
        -separate -evaluate-sequence max -threshold 0 -negate \
        \( "$WORK/$name.black.bmp" -alpha off -separate -evaluate-sequence max -threshold 0 \) \
        -compose multiply -composite "$WORK/$name.mask.png" || fail "could not make the mark of \"$text\""
    local geometry
    geometry=$(convert "$WORK/$name.mask.png" -format '%@' info:)
    MARK_GEOMETRY[$name]=$geometry
    convert "$WORK/$name.mask.png" -crop "$geometry" +repage "$WORK/$name.mask.png"
    convert "$WORK/$name.black.bmp" -alpha off -crop "$geometry" +repage "$WORK/$name.expect.png"
    MARK_PIXELS[$name]=$(convert "$WORK/$name.mask.png" -format '%[fx:round(mean*w*h)]' info:)
    # A text whose ink never reaches white has no mark to look for.
    ((MARK_PIXELS[$name] >= 20)) || fail "\"$text\" has only ${MARK_PIXELS[$name]} pixels that do not depend on the background"
}

# markTitle NAME DATA_DIR LEVEL: the mark of the level's first status line.
markTitle() {
    local line
    line=$("${RUN[@]}" "$SNAPSHOT" --data "$2" title "$3") || fail "snapshot could not read level $3 in $2"
    markText "$1" "$2" 5 5 "$line"
}

# ---------------------------------------------------------------- the game

WINDOW=

# startGame DATA_DIR: the game in that folder, its window found and focused.
startGame() {
    local deadline=$(($(nowMs) + 60000))
    # The window of a game that has just ended may linger for a moment (and
    # the new one may get its id): wait until it is gone.
    while [[ -n $(xdotool search --onlyvisible --class rollaway 2>/dev/null) ]]; do
        (($(nowMs) > deadline)) && fail "an earlier game's window did not go away"
        sleep 0.05
    done
    (cd "$1" && exec "${RUN[@]}" "$GAME") >"$WORK/game.out" 2>"$WORK/game.err" &
    GAME_PID=$!
    # Only a mapped window can be read and focused.
    WINDOW=
    while [[ -z $WINDOW ]]; do
        WINDOW=$(xdotool search --onlyvisible --class rollaway 2>/dev/null | head -n 1)
        [[ -n $WINDOW ]] && break
        kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended before its window appeared"
        (($(nowMs) > deadline)) && fail "the game's window did not appear within 60 s"
        sleep 0.05
    done
    # No window manager runs: give the window the keyboard focus ourselves,
    # and put the pointer in it in case focus follows the pointer.
    xdotool mousemove --window "$WINDOW" 160 120 >/dev/null 2>&1
    xdotool windowfocus --sync "$WINDOW" || fail "could not focus the game's window"
}

shoot() {
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended unexpectedly"
    xwd -id "$WINDOW" -silent -out "$WORK/shot.xwd" || fail "xwd could not read the game's window"
}

# lookAt IMAGE NAME...: for each text, 1 when the image shows it, 0 when it
# does not, ? when it cannot be told (a screenshot taken while a frame was
# being presented). Prints the states in the order asked.
lookAt() {
    local image=$1
    shift
    local args=() name
    for name in "$@"; do
        args+=(\( mpr:shot -crop "${MARK_GEOMETRY[$name]}" +repage "$WORK/$name.expect.png"
            -compose difference -composite -separate -evaluate-sequence max -threshold 0
            "$WORK/$name.mask.png" -compose multiply -composite
            -format '%[fx:round(mean*w*h)]\n' -write info: \))
    done
    local misses
    misses=$(convert "$image" -alpha off -write mpr:shot +delete "${args[@]}" null:) || return 1
    local states="" miss total i=0
    local names=("$@")
    for miss in $misses; do
        total=${MARK_PIXELS[${names[$i]}]}
        if ((miss * 10 <= total)); then
            states+=1
        elif ((miss * 2 >= total)); then
            states+=0
        else
            states+="?"
        fi
        i=$((i + 1))
    done
    echo "$states"
}

# look NAME...: the same for the last screenshot.
look() {
    lookAt "$WORK/shot.xwd" "$@" || fail "ImageMagick could not read the screenshot"
}

# await SECONDS WHAT NAME=STATE...: takes screenshots until each named text is
# shown (1) or not (0) as asked. Texts in the same place, like "Fall off!"
# over "Get ready!", share pixels, so "not shown" also takes an unclear look.
await() {
    local seconds=$1 what=$2
    shift 2
    local names=() want="" pair
    for pair in "$@"; do
        names+=("${pair%=*}")
        want+=${pair#*=}
    done
    local deadline=$(($(nowMs) + seconds * 1000)) seen
    while :; do
        shoot
        seen=$(look "${names[@]}") || exit 1
        # The right side is a pattern on purpose: a wanted 0 matches 0 or ?.
        # shellcheck disable=SC2053
        [[ $seen == ${want//0/[0?]} ]] && return 0
        (($(nowMs) > deadline)) && fail "$what: not seen within ${seconds}s (${names[*]}: wanted $want, last saw $seen)"
        sleep 0.02
    done
}

# awaitExit MS: the game ends within MS milliseconds with status 0.
awaitExit() {
    local limit=$1 start
    start=$(nowMs)
    while kill -0 "$GAME_PID" 2>/dev/null; do
        (($(nowMs) - start > limit)) && fail "the game was still running ${limit} ms after Esc was released"
        sleep 0.02
    done
    echo "   ended $(($(nowMs) - start)) ms after the release"
    local status=0
    wait "$GAME_PID" || status=$?
    GAME_PID=
    ((status == 0)) || fail "the game ended with status $status after Esc, not 0"
}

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

# pressEscAndExit: Esc pressed and held does not quit; its release does, and
# the game ends with status 0 within a second.
pressEscAndExit() {
    xdotool keydown Escape
    sleep 0.5
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game quit when Esc was pressed, before it was released"
    xdotool keyup Escape
    awaitExit 1000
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
"${RUN[@]}" "$SNAPSHOT" --data "$DATA" frame 0 playing 0 "$WORK/still-a.bmp" || fail "snapshot could not draw level 0"
"${RUN[@]}" "$SNAPSHOT" --data "$DATA" frame 0 playing 400 "$WORK/still-b.bmp" || fail "snapshot could not draw level 0"
convert "$WORK/still-a.bmp" "$WORK/still-b.bmp" -alpha off -compose difference -composite \
    -separate -evaluate-sequence max -threshold 0 "$WORK/tunnel.mask.png"
tunnelPixels=$(convert "$WORK/tunnel.mask.png" -format '%[fx:round(mean*w*h)]' info:)
((tunnelPixels >= 5000)) || fail "the tunnel shows in only $tunnelPixels pixels of level 0"
sleep 0.3
shoot
moved=$(convert "$WORK/play1.xwd" "$WORK/shot.xwd" -alpha off -compose difference -composite \
    -separate -evaluate-sequence max -threshold 0 "$WORK/tunnel.mask.png" -compose multiply -composite \
    -format '%[fx:round(mean*w*h)]' info:)
((moved * 4 >= tunnelPixels)) || fail "only $moved of $tunnelPixels tunnel pixels changed in 300 ms"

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
printf 'S__....__E\n@30@A hole to fall in@\n' >"$FALL/level0.txt"
printf 'S_E\n@30@Not this one@\n' >"$FALL/level1.txt"
markTitle fallTitle0 "$FALL" 0
markTitle fallTitle1 "$FALL" 1
markText fall "$FALL" 200 140 "Fall off!"
startGame "$FALL"
await 60 "Get ready! of the level with a hole" fallTitle0=1 ready=1
xdotool keydown Right
await 30 "Fall off!" fallTitle0=1 fall=1
xdotool keyup Right
await 10 "the same level again" fallTitle0=1 fallTitle1=0 ready=1 fall=0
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
expectFailure "a folder without the images" "$WORK/empty" "Unable to load texture17.bmp"
mkdir "$WORK/nolevels"
cp "$DATA/texture17.bmp" "$DATA/tiles2.bmp" "$DATA/font.bmp" "$WORK/nolevels/"
expectFailure "a folder without level files" "$WORK/nolevels" "Unable to open level0.txt"

echo "PASS"
