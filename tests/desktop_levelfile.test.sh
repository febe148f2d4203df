#!/usr/bin/env bash
# End-to-end, a level maker's loop on the desktop: `rollaway FILE` plays a
# level file from anywhere with the game's images (named as the README does,
# by a path relative to the working folder), R after an edit shows the edited
# level (pressed in play and while "Get ready!" shows), a save the game
# cannot play (no start, empty, deleted, a FIFO or a link to /dev/zero in
# its place) leaves the last version in play with the
# problem said under the file's name, finishing plays it again, and the
# file's folder is left as it was; a file the game cannot play gets
# levelcheck's message and status 1 before any window. A folder of levels without the images (the working
# folder, or --data) plays with the installed images; --data on a folder the
# game cannot use is refused before any window. Helpers: e2e_lib.sh.
#
#   bash tests/desktop_levelfile.test.sh BUILD_DIR   (from the source folder; CTest does this)
set -uo pipefail

SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:?usage: bash tests/desktop_levelfile.test.sh BUILD_DIR}" && pwd) || exit 1
GAME=$BUILD/rollaway
SNAPSHOT=$BUILD/snapshot
E2E_NAME=desktop-levelfile
# shellcheck source=tests/e2e_lib.sh
source "$SRC/tests/e2e_lib.sh"

# A hall that holding the right arrow finishes, and the same hall edited:
# another title and coins on the way.
HALL='##########
#S______E#
##########
@30@My own hall@
'
EDITED='##########
#S_o_o__E#
##########
@30@Edited hall@
'
mkdir "$WORK/mine" "$WORK/tmp"
LEVEL="$WORK/mine/my hall.txt"
printf '%s' "$HALL" >"$LEVEL"

# titleMark NAME TEXT: the mark of the status line of a level file's text,
# drawn with the game's images (snapshot, as the game, finds them for a
# folder of levels alone).
titleMark() {
    mkdir -p "$WORK/mark-$1"
    printf '%s' "$2" >"$WORK/mark-$1/level0.txt"
    markTitle "$1" "$WORK/mark-$1" 0
}

# withoutWindow WHAT ARG...: runs the game where no video driver works, so a
# game that got as far as opening its window says "Unable to init SDL"; its
# status in $STATUS, its standard error in $WORK/run.err.
withoutWindow() {
    STATUS=0
    (cd "$WORK/mine" && exec env SDL_VIDEODRIVER=nosuchdriver TMPDIR="$WORK/tmp" timeout 20 "${RUN[@]}" "$@") \
        >"$WORK/run.out" 2>"$WORK/run.err" || STATUS=$?
    ! grep -q "Unable to init SDL" "$WORK/run.err" || fail "$WHAT: the game went on to open its window"
    ((STATUS == 1)) || fail "$WHAT: status $STATUS, not 1 ($(cat "$WORK/run.err"))"
    [[ ! -s $WORK/run.out ]] || fail "$WHAT: printed on standard output"
}

step "a file the game cannot play: levelcheck's message, status 1, no window"
printf '#####\n#__E#\n#####\n@20@No start@\n' >"$WORK/nostart.txt"
printf '\n#SE#\n@20@No board@\n' >"$WORK/noboard.txt"
for bad in "$WORK/missing.txt" "$WORK/mine" "$WORK/noboard.txt" "$WORK/nostart.txt"; do
    WHAT="rollaway $(basename "$bad")"
    withoutWindow "$GAME" "$bad"
    expected=$("${TOOL_ASAN[@]}" "${RUN[@]}" "$BUILD/levelcheck" --quiet "$bad")
    [[ $(cat "$WORK/run.err") == "$expected" ]] ||
        fail "$WHAT: said '$(cat "$WORK/run.err")', levelcheck says '$expected'"
done

step "--data on a folder the game cannot use: said before any window"
mkdir "$WORK/empty" "$WORK/maker"
WHAT="--data on an empty folder"
withoutWindow "$GAME" --data "$WORK/empty"
[[ $(sed -n 1p "$WORK/run.err") == "rollaway: no level0.txt in the data folder '$WORK/empty' (given with --data): "* ]] ||
    fail "$WHAT: said $(cat "$WORK/run.err")"
! grep -q "pass --data" "$WORK/run.err" || fail "$WHAT: the hint asks for the --data just given"
# A program with no images anywhere near it (neither installed nor in a
# source tree) and a folder of levels alone.
printf '%s' "$HALL" >"$WORK/maker/level0.txt"
mkdir "$WORK/lonely"
cp "$GAME" "$WORK/lonely/rollaway"
WHAT="--data on a folder of levels, no images anywhere"
withoutWindow "$WORK/lonely/rollaway" --data "$WORK/maker"
grep -qF "no texture17.bmp, tiles2.bmp and font.bmp in the data folder '$WORK/maker' (given with --data)" \
    "$WORK/run.err" || fail "$WHAT: said $(cat "$WORK/run.err")"

startX
titleMark own "$HALL"
titleMark edited "$EDITED"
markText ready "$DATA" 200 140 "Get ready!"
markText go "$DATA" 230 160 "Go!"
markText finished "$DATA" 160 120 "Level finished!"

# noteMark NAME TEXT: the mark of TEXT as the game writes a note at the foot.
noteMark() {
    local x y line
    read -r x y line < <("${TOOL_ASAN[@]}" "${RUN[@]}" "$SNAPSHOT" --data "$DATA" foot "$2") || fail "snapshot could not place \"$2\""
    [[ $line == "$2" ]] || fail "the note \"$2\" does not fit the frame: \"$line\""
    markText "$1" "$DATA" "$x" "$y" "$2"
}
noteMark noStart "my hall.txt: no start cell 'S'"
noteMark noBoard "my hall.txt: cannot read the board"
noteMark noFile "my hall.txt: cannot read the file"

# saidOnce TEXT: the game's standard error holds TEXT on exactly one line.
saidOnce() {
    local lines
    lines=$(grep -cF -- "$1" "$WORK/game.err")
    ((lines == 1)) || fail "the game said \"$1\" on $lines lines, not 1"
}

step "rollaway FILE, relative to the working folder, plays the file with the build's images"
# TMPDIR relative as well: the game changes folder before it cleans up.
TMPDIR=. startGame "$WORK/mine" "my hall.txt"
await 60 "the file's title" own=1
await 10 "play" own=1 ready=0 go=0

step "R after an edit plays the edited file"
# Saved the way editors save: a new file put in the old one's place.
printf '%s' "$EDITED" >"$WORK/edit.tmp"
mv "$WORK/edit.tmp" "$LEVEL"
xdotool key r
await 10 "the edited title" edited=1 own=0
await 10 "play of the edited level" edited=1 ready=0 go=0

step "R while Get ready shows reads the file saved since"
# The first R brings a Get ready of the file as saved; the second comes
# while that shows, after another save.
printf '%s' "$HALL" >"$WORK/edit.tmp"
mv "$WORK/edit.tmp" "$LEVEL"
xdotool key r
await 10 "Get ready of the hall" own=1 ready=1
printf '%s' "$EDITED" >"$WORK/edit.tmp"
mv "$WORK/edit.tmp" "$LEVEL"
xdotool key r
await 10 "the file saved during Get ready" edited=1 own=0
await 10 "play of the edited level" edited=1 ready=0 go=0

step "a save the game cannot play: the edited level plays on, the problem said under the file's name"
for kind in noStart noBoard missing fifo zero; do
    case $kind in
    noStart) printf '#####\n#__E#\n#####\n@20@No start@\n' >"$WORK/edit.tmp" && mv "$WORK/edit.tmp" "$LEVEL" ;;
    noBoard) : >"$LEVEL" ;;
    missing) rm "$LEVEL" ;;
    fifo) mkfifo "$LEVEL" ;;
    zero) ln -s /dev/zero "$LEVEL" ;;
    esac
    note=$kind
    [[ $kind == missing || $kind == fifo || $kind == zero ]] && note=noFile
    xdotool key r
    await 10 "the note after the $kind save" "$note=1" edited=1
    await 10 "play of the edited level after the $kind save" "$note=1" edited=1 ready=0 go=0
    # Once more: a problem that stays is said once, and the game goes on.
    xdotool key r
    await 10 "Get ready again after the $kind save" "$note=1" edited=1 ready=1
    await 10 "play again after the $kind save" "$note=1" edited=1 ready=0 go=0
    [[ $kind == fifo || $kind == zero ]] && rm "$LEVEL"
done
for said in "my hall.txt: error: no start cell 'S': the ball has no place to start" \
    "my hall.txt:1:1: error: the game cannot read this board: the first line is empty, so the board has no cells" \
    "my hall.txt: error: cannot read the file: No such file or directory" \
    "my hall.txt: error: cannot read the file: a FIFO (named pipe), not a regular file" \
    "my hall.txt: error: cannot read the file: a device, not a regular file"; do
    saidOnce "$said (the game goes on with the last version that could be played)"
done
printf '%s' "$EDITED" >"$WORK/edit.tmp"
mv "$WORK/edit.tmp" "$LEVEL"
xdotool key r
await 10 "the note gone once the file plays again" noFile=0 noStart=0 noBoard=0 edited=1
await 10 "play of the edited level" edited=1 ready=0 go=0

step "finishing it shows the results, and Return plays it again"
xdotool keydown Right
await 30 "Level finished!" finished=1
xdotool keyup Right
xdotool key Return
await 10 "the same file again" edited=1 ready=1 finished=0
pressEscAndExit
# The temporary folder was made in the file's folder (TMPDIR=.) and is gone.
[[ $(ls -A "$WORK/mine") == "my hall.txt" ]] || fail "the file's folder holds more: $(ls -A "$WORK/mine")"
cmp -s "$LEVEL" <(printf '%s' "$EDITED") || fail "the level file was changed"

step "rollaway FILE from another folder, by a relative path; the note in the --scale 1 window too"
export TMPDIR=$WORK/tmp
startGame "$WORK/empty" --scale 1 "../mine/my hall.txt"
await 60 "the file's title" edited=1
await 10 "play" edited=1 ready=0 go=0
printf '#####\n#__E#\n#####\n@20@No start@\n' >"$WORK/edit.tmp"
mv "$WORK/edit.tmp" "$WORK/mine/my hall.txt"
xdotool key r
await 10 "the note in the window that is the frame" noStart=1 edited=1
pressEscAndExit
printf '%s' "$EDITED" >"$LEVEL"
[[ -z $(ls -A "$WORK/tmp") ]] || fail "the game left behind: $(ls -A "$WORK/tmp")"

step "a level whose only start is its last cell plays"
printf '#E_S\n@20@Start last@\n' >"$WORK/mine/start last.txt"
titleMark startLast "$(cat "$WORK/mine/start last.txt")"
startGame "$WORK/mine" "start last.txt"
await 60 "its title" startLast=1
pressEscAndExit
rm "$WORK/mine/start last.txt"

step "installed: a folder of levels plays with the installed images"
cmake --install "$BUILD" --prefix "$WORK/prefix" >"$WORK/install.log" 2>&1 ||
    fail "cmake --install failed: $(tail -5 "$WORK/install.log")"
GAME=$WORK/prefix/games/rollaway
startGame "$WORK/maker"
await 60 "the working folder's level 0" own=1
pressEscAndExit

step "installed: rollaway FILE, a file without the @ part titled by its name"
mkdir "$WORK/plain"
printf '####\n#SE#\n####\n' >"$WORK/plain/plain hall.txt"
markText plain "$DATA" 5 5 "'plain hall.txt', time limit:10s"
startGame "$WORK/empty" "../plain/plain hall.txt"
await 60 "the file's name as its title" plain=1
pressEscAndExit
[[ -z $(ls -A "$WORK/empty") ]] || fail "the game wrote into its working folder: $(ls -A "$WORK/empty")"
echo "PASS"
