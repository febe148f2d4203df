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
# hint when the files are missing. Helpers: e2e_lib.sh.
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

step "--help and --version print and end with 0, without a display"
run --help
((STATUS == 0)) || fail "--help: status $STATUS"
for word in --scale --fullscreen --fps --data --start --version "P, Pause" "R, Backspace" Esc Return; do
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

step "missing files: the message and where to point the game"
mkdir "$WORK/empty"
(cd "$WORK/empty" && exec env -u DISPLAY SDL_VIDEODRIVER=dummy timeout 20 "$GAME") 2>"$WORK/run.err" >/dev/null
status=$?
((status == 1)) || fail "in an empty folder: status $status, not 1"
[[ $(sed -n 1p "$WORK/run.err") == "Unable to load texture17.bmp: "* ]] || fail "first line: $(sed -n 1p "$WORK/run.err")"
sed -n 2p "$WORK/run.err" | grep -qF -- "--data DIR" || fail "no hint on the second line: $(cat "$WORK/run.err")"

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

step "P freezes the picture, dimmed; P again goes on"
cp "$WORK/full.xwd" "$WORK/playing.xwd"
xdotool key p
sleep 0.3
shoot
cp "$WORK/full.xwd" "$WORK/paused-a.xwd"
sleep 0.5
shoot
[[ $(differingPixels "$WORK/paused-a.xwd" "$WORK/full.xwd") == 0 ]] || fail "the paused picture changed"
bright=$(convert "$WORK/playing.xwd" -format '%[fx:round(mean*1000)]' info:)
dim=$(convert "$WORK/full.xwd" -format '%[fx:round(mean*1000)]' info:)
((dim * 10 < bright * 7)) || fail "the paused picture is not dimmed (mean $dim against $bright)"
xdotool key p
sleep 0.3
shoot
cp "$WORK/full.xwd" "$WORK/going-a.xwd"
sleep 0.3
shoot
(($(differingPixels "$WORK/going-a.xwd" "$WORK/full.xwd") > 1000)) || fail "the picture did not move again after P"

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
sleep 0.5
xwd -id "$WINDOW" -silent -out "$WORK/screen.xwd" || fail "xwd could not read the game's window"
convert "$WORK/screen.xwd" -crop 1280x960+320+60 +repage "$WORK/full.xwd"
convert "$WORK/full.xwd" -sample '320x240!' "$WORK/shot.xwd"
blocksOf 4
border=$(convert "$WORK/screen.xwd" -fill black -draw "rectangle 320,60 1599,1019" -format '%[fx:maxima]' info:)
[[ $border == 0 ]] || fail "the border around the frame is not black"
pressEscAndExit

echo "PASS"
