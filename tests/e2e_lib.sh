#!/usr/bin/env bash
# Helpers of the end-to-end tests: an X server (Xvfb) on a free display, the
# real game in it, real key events (xdotool) and real screenshots (xwd +
# ImageMagick), and texts found in them.
#
#   source tests/e2e_lib.sh      after setting SRC, BUILD, GAME and SNAPSHOT
#
# XVFB_SCREEN (default 640x480x24) is the virtual screen; E2E_NAME (default
# e2e) names the temporary folder and BUILD/E2E_NAME-failure, where a failed
# test leaves its last screenshot.
#
# Texts are found without knowing what lies under them. A glyph pixel is the
# average of its ink and what is beneath, after the character's own shadow
# has darkened that; where white ink's shadow has made the ground black, the
# pixel is the same whatever the tunnel, board or ball showed there. Those
# pixels are found by drawing each text with tools/snapshot on black and on
# white: the ones that come out equal (and not black) are the text's mark,
# and a screenshot shows the text when nearly all of them match exactly.

XVFB_SCREEN=${XVFB_SCREEN:-640x480x24}
E2E_NAME=${E2E_NAME:-e2e}

DATA=$SRC/data
# The emulator of a cross build (qemu-arm -L SYSROOT) goes in front of the
# game and the tools; empty for a build for this machine.
read -r -a RUN <<<"${ROLLAWAY_RUN_PREFIX:-}"
# LeakSanitizer reports small leaks inside libX11 at exit and would turn the
# game's status 0 into 1: the game runs without it (the sanitizer build still
# catches memory errors). The tools run as the unit tests run them, with
# whatever was asked from outside (leak detection on, unless off as under
# qemu-user): put TOOL_ASAN in front of a tool's command.
TOOL_ASAN=(env "ASAN_OPTIONS=${ASAN_OPTIONS:-}")
export ASAN_OPTIONS=detect_leaks=0
# The game's sound goes to SDL's silent device: a test is never heard, and a
# machine without a sound card has nothing to say about it.
export SDL_AUDIODRIVER=dummy

WORK=$(mktemp -d "${TMPDIR:-/tmp}/rollaway-$E2E_NAME.XXXXXX")
# What the game keeps (best runs, records) goes to a folder of the test's own:
# nothing of the player's is read or changed, and no kept run adds a ghost.
export XDG_DATA_HOME=$WORK/data-home
XVFB_PID=
GAME_PID=
WM_PID=

cleanup() {
    if [[ -n $GAME_PID ]]; then
        kill "$GAME_PID" 2>/dev/null
        wait "$GAME_PID" 2>/dev/null
    fi
    if [[ -n $WM_PID ]]; then
        kill "$WM_PID" 2>/dev/null
        wait "$WM_PID" 2>/dev/null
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
    local keep=$BUILD/$E2E_NAME-failure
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
        Xvfb ":$n" -screen 0 "$XVFB_SCREEN" -nolisten tcp -noreset >"$WORK/xvfb.log" 2>&1 &
        XVFB_PID=$!
        # Up to 30 s: a loaded machine may take a while to start a server.
        local deadline=$(($(nowMs) + 30000))
        while (($(nowMs) < deadline)); do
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

# startWindowManager: openbox on the X server, with Super+Up to maximise
# the focused window; waits until it manages the screen. Exits 77 (skipped)
# without openbox.
startWindowManager() {
    command -v openbox >/dev/null || { echo "skipped: openbox is missing: the window manager half is not tried (install the package openbox: scripts/install-deps)"; exit 77; }
    cat >"$WORK/openbox.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <keyboard><keybind key="W-Up"><action name="ToggleMaximize"/></keybind></keyboard>
</openbox_config>
XML
    openbox --config-file "$WORK/openbox.xml" >"$WORK/openbox.log" 2>&1 &
    WM_PID=$!
    local deadline=$(($(nowMs) + 30000))
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        kill -0 "$WM_PID" 2>/dev/null || { cat "$WORK/openbox.log" >&2; fail "openbox ended at start"; }
        (($(nowMs) > deadline)) && fail "openbox did not manage the screen within 30 s"
        sleep 0.05
    done
}

# ---------------------------------------------------------------- texts

declare -A MARK_GEOMETRY MARK_PIXELS

# markText NAME DATA_DIR X Y TEXT: the mark of TEXT drawn at X,Y with the
# font of DATA_DIR, cut to its bounding box.
markText() {
    local name=$1 data=$2 x=$3 y=$4 text=$5
    "${TOOL_ASAN[@]}" "${RUN[@]}" "$SNAPSHOT" --data "$data" text "$x" "$y" 0x000000 "$WORK/$name.black.bmp" "$text" ||
        fail "snapshot could not draw \"$text\""
    "${TOOL_ASAN[@]}" "${RUN[@]}" "$SNAPSHOT" --data "$data" text "$x" "$y" 0xFFFFFF "$WORK/$name.white.bmp" "$text" ||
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
    line=$("${TOOL_ASAN[@]}" "${RUN[@]}" "$SNAPSHOT" --data "$2" title "$3") || fail "snapshot could not read level $3 in $2"
    markText "$1" "$2" 5 5 "$line"
}

# ---------------------------------------------------------------- the game

WINDOW=

# startGame DATA_DIR [ARG...]: the game in that folder, started with the
# arguments, its window found and focused.
startGame() {
    local deadline=$(($(nowMs) + 60000))
    # The window of a game that has just ended may linger for a moment (and
    # the new one may get its id): wait until it is gone.
    while [[ -n $(xdotool search --onlyvisible --class rollaway 2>/dev/null) ]]; do
        (($(nowMs) > deadline)) && fail "an earlier game's window did not go away"
        sleep 0.05
    done
    (cd "$1" && exec "${RUN[@]}" "$GAME" "${@:2}") >"$WORK/game.out" 2>"$WORK/game.err" &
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
    # Without a window manager nothing gives the window the keyboard focus:
    # give it ourselves, and put the pointer in it in case focus follows the
    # pointer. (The game pauses only when the focus stays away.)
    xdotool mousemove --window "$WINDOW" 160 120 >/dev/null 2>&1
    timeout 30 xdotool windowfocus --sync "$WINDOW" || fail "could not focus the game's window within 30 s"
}

# With SHOT_SCALE=N (a window of N x 320x240) the screenshot as taken is
# $WORK/full.xwd, and $WORK/shot.xwd is one pixel of each NxN block.
shoot() {
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended unexpectedly"
    if [[ ${SHOT_SCALE:-1} == 1 ]]; then
        xwd -id "$WINDOW" -silent -out "$WORK/shot.xwd" || fail "xwd could not read the game's window"
    else
        xwd -id "$WINDOW" -silent -out "$WORK/full.xwd" || fail "xwd could not read the game's window"
        convert "$WORK/full.xwd" -sample '320x240!' "$WORK/shot.xwd" || fail "could not sample the screenshot"
    fi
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

# pressEscAndExit: Esc pressed and held does not quit; its release does, and
# the game ends with status 0 (within 30 s: a loaded machine may be slow to
# shut a sanitizer build down; the time it took is printed).
pressEscAndExit() {
    xdotool keydown Escape
    # Only a game that quit too early fails here, never a slow one.
    sleep 0.5
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game quit when Esc was pressed, before it was released"
    xdotool keyup Escape
    awaitExit 30000
}

