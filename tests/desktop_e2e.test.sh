#!/usr/bin/env bash
# End-to-end, the desktop build's own: its options, window and keys, with the
# real game in a real X server (a 1920x1080 Xvfb screen).
#
#   bash tests/desktop_e2e.test.sh BUILD_DIR   (from the source folder; CTest does this)
#
# --help, --version and bad options end before any window; the default window
# fills a large screen by a whole scale, titled "rollaway", every frame pixel
# a block; P freezes the picture dimmed and goes on; R starts the level again;
# --data from another folder with --start and --scale 2; --fullscreen; the
# hint when the files are missing; no display; F11 from --scale 1; with
# openbox, the window resized, moved and maximised, and put back as it was
# after F11 and Alt+Return. Helpers: e2e_lib.sh.
#
# DESKTOP_E2E_STEP=window-manager runs the openbox step alone (to repeat it
# many times on a loaded machine).
set -uo pipefail

SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:?usage: bash tests/desktop_e2e.test.sh BUILD_DIR}" && pwd) || exit 1
GAME=$BUILD/rollaway
SNAPSHOT=$BUILD/snapshot
XVFB_SCREEN=1920x1080x24
E2E_NAME=desktop-e2e
# shellcheck source=tests/e2e_lib.sh
source "$SRC/tests/e2e_lib.sh"


# run ARG...: the game without any X display; its status in $STATUS, its
# output in $WORK/run.out and $WORK/run.err.
run() {
    STATUS=0
    (cd "$WORK" && exec env -u DISPLAY timeout 20 "$GAME" "$@") >"$WORK/run.out" 2>"$WORK/run.err" || STATUS=$?
}

# refused WHAT NAME ARG...: status 2, nothing on standard output and one
# line on standard error that names NAME and points to --help.
refused() {
    local what=$1 name=$2
    shift 2
    run "$@"
    ((STATUS == 2)) || fail "$what: status $STATUS, not 2 ($(head -c 300 "$WORK/run.err"))"
    [[ ! -s $WORK/run.out ]] || fail "$what: printed on standard output"
    (($(wc -l <"$WORK/run.err") == 1)) || fail "$what: not one line: $(cat "$WORK/run.err")"
    grep -qF -- "$name" "$WORK/run.err" || fail "$what: the message does not name $name: $(cat "$WORK/run.err")"
    grep -qF -- "--help" "$WORK/run.err" || fail "$what: the message does not point to --help"
}

# windowSize: the game window's size, as WxH.
windowSize() {
    xdotool getwindowgeometry "$WINDOW" | awk '/Geometry:/ { print $2 }'
}

# blocksOf N: the last full screenshot is made of NxN blocks of one colour.
blocksOf() {
    local n=$1 size differ
    size=$(identify -format '%wx%h' "$WORK/full.xwd")
    convert "$WORK/shot.xwd" -sample "${size}!" "$WORK/blocks.png" || fail "could not scale the sample up"
    differ=$(compare -metric AE "$WORK/full.xwd" "$WORK/blocks.png" null: 2>&1)
    [[ $differ == 0 ]] || fail "the ${size} window is not the frame scaled by $n: $differ pixels differ"
}

# differingPixels A B: how many pixels of two screenshots differ.
differingPixels() {
    compare -metric AE "$1" "$2" null: 2>&1
}

# meanOf IMAGE: its mean brightness, 0 to 1000.
meanOf() {
    convert "$1" -format '%[fx:round(mean*1000)]' info:
}

# awaitShots SECONDS WHAT TEST: full screenshots 0.1 s apart until the shell
# function TEST (given the last two) succeeds.
awaitShots() {
    local seconds=$1 what=$2 check=$3 deadline
    deadline=$(($(nowMs) + seconds * 1000))
    shoot
    while :; do
        cp "$WORK/full.xwd" "$WORK/before.xwd"
        sleep 0.1
        shoot
        "$check" "$WORK/before.xwd" "$WORK/full.xwd" && return 0
        (($(nowMs) > deadline)) && fail "$what: not seen within ${seconds}s"
    done
}

# awaitCentred SECONDS WHAT W H [root]: screenshots of the game's window (of
# the whole screen with root) until it is W x H and shows level 0 at the
# largest whole scale that fits, each frame pixel a block, centred on black.
awaitCentred() {
    local seconds=$1 what=$2 w=$3 h=$4 source=${5:-window}
    local n=$((w / 320 < h / 240 ? w / 320 : h / 240))
    local left=$(((w - 320 * n) / 2)) top=$(((h - 240 * n) / 2))
    local deadline=$(($(nowMs) + seconds * 1000)) size="" seen="" differ="" border=""
    while :; do
        kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended unexpectedly"
        if [[ $source == root ]]; then
            xwd -root -silent -out "$WORK/screen.xwd" || fail "xwd could not read the screen"
        else
            xwd -id "$WINDOW" -silent -out "$WORK/screen.xwd" || fail "xwd could not read the game's window"
        fi
        size=$(identify -format '%wx%h' "$WORK/screen.xwd")
        if [[ $size == "${w}x$h" ]]; then
            convert "$WORK/screen.xwd" -crop "$((320 * n))x$((240 * n))+$left+$top" +repage "$WORK/full.xwd"
            convert "$WORK/full.xwd" -sample '320x240!' "$WORK/shot.xwd"
            seen=$(look title0)
            convert "$WORK/shot.xwd" -sample "$((320 * n))x$((240 * n))!" "$WORK/blocks.png"
            differ=$(differingPixels "$WORK/full.xwd" "$WORK/blocks.png")
            border=$(convert "$WORK/screen.xwd" -fill black \
                -draw "rectangle $left,$top $((left + 320 * n - 1)),$((top + 240 * n - 1))" -format '%[fx:maxima]' info:)
            [[ $seen == 1 && $differ == 0 && $border == 0 ]] && return 0
        fi
        (($(nowMs) > deadline)) &&
            fail "$what: not seen within ${seconds}s (wanted level 0 at ${n}x in ${w}x$h at $left,$top; last: $size, title $seen, $differ pixels not in blocks, border $border)"
        sleep 0.1
    done
}

# windowState: the game window's size and corner on the screen, and
# "maximised" when the window manager has it so: WxH+X+Y[ maximised].
windowState() {
    local state
    state=$(xprop -id "$WINDOW" _NET_WM_STATE 2>/dev/null)
    xwininfo -id "$WINDOW" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
        /Width:/ { w = $2 } /Height:/ { h = $2 } END { printf "%dx%d+%d+%d", w, h, x, y }'
    [[ $state == *_NET_WM_STATE_MAXIMIZED_VERT* && $state == *_NET_WM_STATE_MAXIMIZED_HORZ* ]] && printf ' maximised'
    echo
}

# backAsBefore KEY STATE: KEY to fullscreen and KEY back, and the window is
# where and as it was (STATE), showing level 0 as large as fits, and stays so.
backAsBefore() {
    local key=$1 before=$2 deadline now size
    size=${before%%+*}
    xdotool key "$key"
    awaitCentred 30 "fullscreen after $key" 1920 1080 root
    xdotool key "$key"
    deadline=$(($(nowMs) + 30000))
    while now=$(windowState); [[ $now != "$before" ]]; do
        (($(nowMs) > deadline)) && fail "back from fullscreen ($key): the window is $now after 30 s, not $before"
        sleep 0.05
    done
    awaitCentred 30 "the window again after $key" "${size%x*}" "${size#*x}"
    now=$(windowState)
    [[ $now == "$before" ]] || fail "back from fullscreen ($key): the window was $before, then became $now"
}

windowManagerStep() {
    step "with a window manager (openbox): resized, moved, maximised; F11 and Alt+Return put it back as it was"
    startWindowManager
    SHOT_SCALE=2
    startGame "$DATA" --scale 2
    await 30 "play on level 0 at --scale 2" title0=1
    # awaitSize WxH...: the window takes one of these sizes.
    awaitSize() {
        local deadline=$(($(nowMs) + 30000))
        until [[ " $* " == *" $(windowSize) "* ]]; do
            (($(nowMs) > deadline)) && fail "the window is $(windowSize) after 30 s, not $*"
            sleep 0.05
        done
    }
    xdotool windowsize "$WINDOW" 1000 800
    awaitSize 1000x800
    awaitCentred 30 "the window dragged to 1000x800" 1000 800
    local placed maximised deadline size
    timeout 30 xdotool windowmove --sync "$WINDOW" 200 150 || fail "the window did not move within 30 s"
    placed=$(windowState)
    echo "   placed at $placed"
    [[ $placed == 1000x800+* && $placed != *maximised ]] || fail "the moved window is $placed"
    backAsBefore alt+Return "$placed"
    xdotool key super+Up
    deadline=$(($(nowMs) + 30000))
    until maximised=$(windowState); [[ $maximised == *maximised ]]; do
        (($(nowMs) > deadline)) && fail "the window was not maximised within 30 s ($maximised)"
        sleep 0.05
    done
    echo "   maximised to $maximised"
    size=${maximised%%+*}
    awaitCentred 30 "the maximised window" "${size%x*}" "${size#*x}"
    # Settled: a maximised window the game put at another size would be
    # unmaximised by now.
    maximised=$(windowState)
    backAsBefore F11 "$maximised"
    pressEscAndExit
}

if [[ ${DESKTOP_E2E_STEP:-} == window-manager ]]; then
    startX
    markTitle title0 "$DATA" 0
    windowManagerStep
    echo "PASS"
    exit 0
fi

step "--help and --version print and end with 0, without a display"
run --help
((STATUS == 0)) || fail "--help: status $STATUS"
for word in --scale --fullscreen --fps --data --start --version "P, Pause" "R, Backspace" Esc Return "F11, Alt+Return"; do
    grep -qF -- "$word" "$WORK/run.out" || fail "--help does not mention $word"
done
run --version
((STATUS == 0)) && grep -qE '^rollaway [0-9]+\.[0-9]+' "$WORK/run.out" || fail "--version: status $STATUS, $(cat "$WORK/run.out")"

step "bad options end with 2 and one line, before any window"
refused "an unknown option" "--bogus" --bogus
refused "scale 0" "--scale" --scale 0
refused "a frame rate that is no number" "--fps" --fps=fast
refused "a second level file" "b.txt" a.txt b.txt
refused "a data folder that does not exist" "$WORK/nowhere" --data "$WORK/nowhere"

step "no display: a message and status 1, not a text-mode game in the terminal"
# noDisplay WHAT VAR...: the game in data/ with these variables set empty and
# the other two of DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER unset.
noDisplay() {
    local what=$1 unset=() name
    shift
    for name in DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER; do
        [[ " $* " == *" $name "* ]] || unset+=(-u "$name")
    done
    STATUS=0
    (cd "$DATA" && exec env "${unset[@]}" "${@/%/=}" timeout 20 "$GAME") \
        >"$WORK/run.out" 2>"$WORK/run.err" </dev/null || STATUS=$?
    ((STATUS == 1)) || fail "$what: status $STATUS, not 1 ($(head -c 300 "$WORK/run.err"))"
    [[ $(head -n 1 "$WORK/run.err") == "rollaway: no display: "* ]] || fail "$what: $(head -c 300 "$WORK/run.err")"
    [[ ! -s $WORK/run.out ]] || fail "$what: the game wrote to standard output: $(head -c 300 "$WORK/run.out")"
}
noDisplay "without a display"
noDisplay "DISPLAY= (empty)" DISPLAY
noDisplay "all three empty" DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER

step "no level0.txt where it starts (an empty folder, the source tree's root): said before any window"
# A video driver that does not exist: a game that went on would say so.
# nothingHere WHAT FOLDER GAME IMAGES: the game, run in FOLDER, says there is no
# level0.txt there and that it looked for the images there and elsewhere,
# found in IMAGES (or "none"), with a hint on where to run it.
nothingHere() {
    local what=$1 folder=$2 game=$3 images=$4 here
    here=$(cd "$folder" && pwd -P)
    STATUS=0
    (cd "$folder" && exec env SDL_VIDEODRIVER=nosuchdriver timeout 20 "$game") >"$WORK/run.out" 2>"$WORK/run.err" ||
        STATUS=$?
    ((STATUS == 1)) || fail "$what: status $STATUS, not 1 ($(head -c 300 "$WORK/run.err"))"
    [[ $(sed -n 1p "$WORK/run.err") == "rollaway: no level0.txt in the working folder '$here'" ]] ||
        fail "$what: first line: $(cat "$WORK/run.err")"
    local looked="rollaway: its images (texture17.bmp, tiles2.bmp, font.bmp) were looked for in '$here' and "
    [[ $(sed -n 2p "$WORK/run.err") == "$looked"* ]] || fail "$what: second line: $(cat "$WORK/run.err")"
    if [[ $images == none ]]; then
        sed -n 2p "$WORK/run.err" | grep -q ": found in none of them$" || fail "$what: found: $(cat "$WORK/run.err")"
        sed -n 3p "$WORK/run.err" | grep -qF -- "--data DIR" || fail "$what: no hint: $(cat "$WORK/run.err")"
    else
        sed -n 2p "$WORK/run.err" | grep -qF ": found in '$images'" || fail "$what: found: $(cat "$WORK/run.err")"
        [[ $(sed -n 3p "$WORK/run.err") == "The game's own levels are in '$images': run rollaway there, or pass --data DIR." ]] ||
            fail "$what: no hint: $(cat "$WORK/run.err")"
    fi
    ! grep -q "Unable to" "$WORK/run.err" || fail "$what: the game went on: $(cat "$WORK/run.err")"
}
mkdir "$WORK/empty" "$WORK/lonely"
sourceData=$(cd "$DATA" && pwd -P)
nothingHere "an empty folder" "$WORK/empty" "$GAME" "$sourceData"
nothingHere "the source tree's root" "$SRC" "$GAME" "$sourceData"
# A copy of the game away from any source tree or installed data.
cp "$GAME" "$WORK/lonely/rollaway"
nothingHere "a copy of the game with no data anywhere" "$WORK/empty" "$WORK/lonely/rollaway" none

startX
markTitle title0 "$DATA" 0
markTitle title1 "$DATA" 1
markText ready "$DATA" 200 140 "Get ready!"
markText go "$DATA" 230 160 "Go!"

step "the default window on a 1920x1080 screen: 4 x 320x240, titled rollaway"
SHOT_SCALE=4
startGame "$DATA"
[[ $(windowSize) == 1280x960 ]] || fail "the window is $(windowSize), not 1280x960"
[[ $(xdotool getwindowname "$WINDOW") == rollaway ]] || fail "the window's title is '$(xdotool getwindowname "$WINDOW")'"
await 30 "play on level 0" title0=1 ready=0 go=0
blocksOf 4

step "P freezes the picture, dimmed, \"Paused — press P\" at its foot; P again goes on"
bright=$(meanOf "$WORK/full.xwd")
xdotool key p
# Paused: a picture that stays still, dimmed well below the playing one.
stillAndDim() {
    [[ $(differingPixels "$1" "$2") == 0 ]] && (($(meanOf "$2") * 10 < bright * 7))
}
awaitShots 30 "a still, dimmed picture after P" stillAndDim
# The text at the foot, where the ball and the board's lines are not: the
# bottom rows bright again, the middle dimmed.
convert "$WORK/full.xwd" -crop 1280x96+0+864 +repage "$WORK/foot.png"
convert "$WORK/full.xwd" -crop 320x120+480+420 +repage "$WORK/middle.png"
footBright=$(convert "$WORK/foot.png" -format '%[fx:round(maxima*1000)]' info:)
((footBright > 600)) || fail "no text at the foot of the paused picture (brightest $footBright)"
moving() {
    (($(differingPixels "$1" "$2") > 1000))
}
xdotool key p
awaitShots 30 "the picture moving again after P" moving

step "R starts the level again"
xdotool keydown Right
sleep 0.6
xdotool keyup Right
xdotool key r
await 5 "Get ready! after R" title0=1 ready=1
pressEscAndExit

step "--data from another folder, --start 1, --scale 2; the folder's icon.bmp"
SHOT_SCALE=2
mkdir "$WORK/elsewhere" "$WORK/files"
cp "$DATA"/*.bmp "$DATA"/level0.txt "$DATA"/level1.txt "$WORK/files/"
convert -size 32x32 xc:orange -type TrueColor "BMP3:$WORK/files/icon.bmp"
startGame "$WORK/elsewhere" --data "$WORK/files" --start 1 --scale 2
[[ $(windowSize) == 640x480 ]] || fail "--scale 2: the window is $(windowSize), not 640x480"
if command -v xprop >/dev/null; then
    xprop -id "$WINDOW" WM_HINTS | grep -q "bitmap id # to use for icon" || fail "the window has no icon"
else
    echo "   (xprop, of x11-utils, is not installed: the icon is not looked at)"
fi
await 30 "level 1's title line" title1=1 title0=0
blocksOf 2
pressEscAndExit

step "--fullscreen: the whole screen, the frame 4x in the middle on black"
SHOT_SCALE=1
startGame "$DATA" --fullscreen
[[ $(windowSize) == 1920x1080 ]] || fail "--fullscreen: the window is $(windowSize), not 1920x1080"
# The picture is in SDL's fullscreen window, not in the one found by its class.
awaitCentred 30 "--fullscreen" 1920 1080 root
pressEscAndExit

step "F11 from --scale 1: the whole 1920x1080 screen, the frame 4x; F11 again: the 320x240 window"
SHOT_SCALE=1
startGame "$DATA" --scale 1
[[ $(windowSize) == 320x240 ]] || fail "--scale 1: the window is $(windowSize), not 320x240"
await 30 "play on level 0 at --scale 1" title0=1
xdotool key F11
awaitCentred 30 "fullscreen from --scale 1" 1920 1080 root
xdotool key F11
awaitCentred 30 "the --scale 1 window again" 320 240
pressEscAndExit

windowManagerStep

echo "PASS"
