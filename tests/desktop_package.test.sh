#!/usr/bin/env bash
# The Debian package, as a player and a level maker meet it: built from this
# tree with scripts/make-deb, checked (file list, dependencies, lintian, the
# menu entry, the AppStream metadata, the manual pages and the level tools'
# SYNOPSIS against their --help), unpacked into a
# throwaway root, the installed game started from an unrelated folder with no
# --data (it must find its installed data and keep running), and the
# installed levelcheck run from the PATH on an installed level; piuparts
# where it can run (root): install, remove, purge and upgrade.
#
#   bash tests/desktop_package.test.sh BUILD_DIR   (from the source folder; CTest does this)
#
# Exits 77 (skipped) when the packaging tools or git are not there.
set -uo pipefail

SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$SRC/build-test}" 2>/dev/null && pwd) || BUILD=$SRC
cd "$SRC" || exit 1

for tool in dpkg-buildpackage dh fakeroot dpkg-deb git; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is missing (install the packages debhelper dpkg-dev fakeroot git: scripts/install-deps)"
        exit 77
    fi
done
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "skipped: the source folder is not a git work tree"
    exit 77
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/rollaway-package.XXXXXX")
# The game's records go here, never into the user's own.
export XDG_DATA_HOME=$WORK/data-home
GAME_PID=
cleanup() {
    if [[ -n $GAME_PID ]]; then
        kill "$GAME_PID" 2>/dev/null
        wait "$GAME_PID" 2>/dev/null
    fi
    if [[ -n ${XVFB_PID:-} ]]; then
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Two jobs: the other tests run beside this one. The unit tests that the
# package build would run have run beside this one too: nocheck.
if ! DEB_BUILD_OPTIONS=nocheck JOBS=${PACKAGE_JOBS:-2} scripts/make-deb "$WORK/deb" >"$WORK/build.log" 2>&1; then
    tail -40 "$WORK/build.log" >&2
    echo "FAIL: scripts/make-deb did not build the package" >&2
    exit 1
fi
version=$(dpkg-parsechangelog -S Version)
arch=$(dpkg --print-architecture)
deb=$WORK/deb/rollaway_${version}_${arch}.deb
[[ -f $deb ]] || { echo "FAIL: no $deb" >&2; exit 1; }
echo "built $(basename "$deb") ($(stat -c %s "$deb") bytes)"

# What lands where: Debian's layout for games.
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$WORK/files"
expected=(/usr/games/rollaway /usr/bin/levelcheck /usr/bin/levelsolve
    /usr/share/games/rollaway/level0.txt /usr/share/games/rollaway/texture17.bmp
    /usr/share/games/rollaway/tiles2.bmp /usr/share/games/rollaway/font.bmp
    /usr/share/games/rollaway/icon.bmp
    /usr/share/applications/io.github.rollaway.desktop
    /usr/share/metainfo/io.github.rollaway.metainfo.xml
    /usr/share/man/man6/rollaway.6.gz /usr/share/man/man1/levelcheck.1.gz
    /usr/share/man/man1/levelsolve.1.gz /usr/share/man/man5/rollaway-levels.5.gz
    /usr/share/man/man5/rollaway-records.5.gz
    /usr/share/man/man5/rollaway-runs.5.gz
    /usr/share/doc/rollaway/copyright)
for size in 16 32 48 64 128 256; do
    expected+=("/usr/share/icons/hicolor/${size}x$size/apps/rollaway.png")
done
for f in "${expected[@]}"; do
    grep -qxF "$f" "$WORK/files" || fail "the package lacks $f"
done
for level in data/level*.txt; do
    grep -qxF "/usr/share/games/rollaway/${level#data/}" "$WORK/files" || fail "the package lacks $level"
done
for f in /usr/bin/makeart /usr/bin/snapshot /usr/games/makeart; do
    grep -qxF "$f" "$WORK/files" && fail "the package ships $f, a tool of the project's own"
done

# Dependencies worked out from the binaries.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libsdl1.2debian libc6 libstdc++6; do
    [[ $depends == *"$lib "* || $depends == *"$lib," || $depends == *"$lib" ]] || fail "Depends lacks $lib"
done
[[ $(dpkg-deb -f "$deb" Section) == games ]] || fail "the section is not games"

if command -v lintian >/dev/null 2>&1; then
    # Every tag that stays is overridden with its reason in debian/.
    if ! lintian --fail-on error,warning "$deb" >"$WORK/lintian" 2>&1; then
        cat "$WORK/lintian" >&2
        fail "lintian found errors or warnings"
    fi
    grep -E '^[EW]: ' "$WORK/lintian" >&2 && fail "lintian printed errors or warnings"
else
    echo "skipped: lintian is missing, the package is not linted (install the package lintian: scripts/install-deps)"
fi

ROOT=$WORK/root
dpkg-deb -x "$deb" "$ROOT" || { echo "FAIL: dpkg-deb -x" >&2; exit 1; }

desktop=$ROOT/usr/share/applications/io.github.rollaway.desktop
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the menu entry"
fi
if command -v appstreamcli >/dev/null 2>&1; then
    appstreamcli validate --no-net "$ROOT/usr/share/metainfo/io.github.rollaway.metainfo.xml" >"$WORK/appstream" 2>&1 ||
        { cat "$WORK/appstream" >&2; fail "appstreamcli rejects the metadata"; }
fi
if command -v man >/dev/null 2>&1; then
    for page in "$ROOT"/usr/share/man/man*/*.gz; do
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
        [[ -z $warnings ]] || fail "man warns on $(basename "$page"): $warnings"
    done
    # Each level tool's SYNOPSIS is its --help's usage line, then TOOL --help.
    for tool in levelcheck levelsolve; do
        usage=$("$ROOT/usr/bin/$tool" --help | sed -n '1s/^usage: //p')
        synopsis=$(LC_ALL=C MANWIDTH=1000 man -l "$ROOT/usr/share/man/man1/$tool.1.gz" 2>/dev/null |
            sed -n '/^SYNOPSIS/,/^[A-Z]/{/^ /p}' | sed 's/^ *//; s/  */ /g')
        [[ $synopsis == "$usage"$'\n'"$tool --help" ]] ||
            fail "$tool(1)'s SYNOPSIS is not its --help's usage: '$synopsis', --help says '$usage'"
    done
fi

# The menu's command: the game by its installed path.
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[[ $exec_line == /usr/games/rollaway ]] || fail "the menu entry runs '$exec_line', not /usr/games/rollaway"
grep -qxF 'Categories=Game;ActionGame;' "$desktop" || fail "the menu entry is not in Game;ActionGame;"

# The installed game, started from a folder that has nothing of it and with
# no --data, finds its installed data and plays: on an X server of its own,
# its window shows a drawn frame (many colours), waited for up to 60 s.
# Without Xvfb, the dummy video driver, and only that it is still running
# after 3 s (a weaker check, said so).
ELSEWHERE=$WORK/elsewhere
mkdir -p "$ELSEWHERE"
XVFB_PID=
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v xwd >/dev/null &&
    command -v identify >/dev/null; then
    for n in $(seq $((100 + RANDOM % 800)) 999); do
        [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
        Xvfb ":$n" -screen 0 640x480x24 -nolisten tcp -noreset >"$WORK/xvfb.log" 2>&1 &
        XVFB_PID=$!
        deadline=$((SECONDS + 30))
        until DISPLAY=:$n xdotool getdisplaygeometry >/dev/null 2>&1; do
            kill -0 "$XVFB_PID" 2>/dev/null && ((SECONDS < deadline)) || break
            sleep 0.1
        done
        DISPLAY=:$n xdotool getdisplaygeometry >/dev/null 2>&1 && break
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
        XVFB_PID=
    done
    [[ -n $XVFB_PID ]] || fail "could not start Xvfb"
    export DISPLAY=:$n
fi
if [[ -n $XVFB_PID ]]; then
    (cd "$ELSEWHERE" && exec "$ROOT$exec_line" --scale 1) >"$WORK/game.out" 2>"$WORK/game.err" &
    GAME_PID=$!
    deadline=$((SECONDS + 60))
    colours=0
    while kill -0 "$GAME_PID" 2>/dev/null && ((SECONDS < deadline)); do
        window=$(xdotool search --onlyvisible --class rollaway 2>/dev/null | head -n 1)
        if [[ -n $window ]] && xwd -id "$window" -silent -out "$WORK/shot.xwd" 2>/dev/null; then
            colours=$(identify -format '%k' "$WORK/shot.xwd" 2>/dev/null || echo 0)
            ((colours >= 100)) && break
        fi
        sleep 0.1
    done
    if ((colours >= 100)); then
        echo "the installed game plays from $ELSEWHERE ($colours colours in its window)"
    elif kill -0 "$GAME_PID" 2>/dev/null; then
        fail "the installed game started from another folder showed no drawn frame within 60 s"
    else
        wait "$GAME_PID"
        fail "the installed game ended with status $? when started from another folder: $(cat "$WORK/game.err")"
    fi
else
    echo "skipped: Xvfb, xdotool, xwd or ImageMagick is missing: the installed game runs on the dummy video driver (install the packages xvfb xdotool x11-apps imagemagick: scripts/install-deps)"
    (cd "$ELSEWHERE" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy exec "$ROOT$exec_line") \
        >"$WORK/game.out" 2>"$WORK/game.err" &
    GAME_PID=$!
    # Only a game that ends fails here, never a slow one.
    sleep 3
    if kill -0 "$GAME_PID" 2>/dev/null; then
        echo "the installed game runs from $ELSEWHERE"
    else
        wait "$GAME_PID"
        fail "the installed game ended with status $? when started from another folder: $(cat "$WORK/game.err")"
    fi
fi
kill "$GAME_PID" 2>/dev/null
wait "$GAME_PID" 2>/dev/null
GAME_PID=

# The installed level checker from the PATH: on an installed level, and on a
# level of the maker's own elsewhere, where it finds the installed font.
checked=$(cd "$ELSEWHERE" && PATH=$ROOT/usr/bin:$PATH levelcheck "$ROOT/usr/share/games/rollaway/level0.txt" 2>&1)
status=$?
[[ $status == 0 ]] || fail "levelcheck on the installed level 0 ended with status $status: $checked"
title=$(sed -n 's/.*@[^@]*@\([^@]*\)@.*/\1/p' data/level0.txt | head -1)
[[ -z $title || $checked == *"$title"* ]] || fail "levelcheck did not print level 0's title '$title': $checked"
cp data/level0.txt "$ELSEWHERE/mine.txt"
checked=$(cd "$ELSEWHERE" && PATH=$ROOT/usr/bin:$PATH levelcheck --quiet mine.txt 2>&1)
status=$?
[[ $status == 0 && -z $checked ]] || fail "levelcheck on a level of the maker's own (status $status): $checked"

# piuparts, as Debian tests packages: in a fresh chroot of this machine's
# release, install, remove and purge, and the upgrade from the package of the
# last tag (else of the commit before HEAD), built with a version just below
# this one and offered to the chroot as a local repository. Its base chroot
# is kept in BUILD_DIR/piuparts-base.tgz for the next runs.
piupartsCheck() {
    if ! command -v piuparts >/dev/null 2>&1 && [[ ! -x /usr/sbin/piuparts ]]; then
        echo "skipped: piuparts is missing: install, removal, purge and upgrade are not tried (install the package piuparts: scripts/install-deps)"
        return
    fi
    if ((EUID != 0)); then
        echo "skipped: piuparts needs root: install, removal, purge and upgrade are not tried (run the test as root)"
        return
    fi
    local piuparts distro mirror previous
    piuparts=$(command -v piuparts || echo /usr/sbin/piuparts)
    distro=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
    [[ -n $mirror ]] || mirror=$(awk '$1 == "deb" { print $2; exit }' /etc/apt/sources.list 2>/dev/null)
    [[ -n $distro && -n $mirror ]] || { echo "skipped: no Debian release or mirror found in /etc/os-release and the apt sources: piuparts is not run"; return; }
    previous=$(git describe --tags --abbrev=0 2>/dev/null || git rev-parse --verify -q 'HEAD^')
    local old=$WORK/old repo=$WORK/old-repo
    mkdir -p "$old/src" "$repo"
    if [[ -n $previous ]] && git archive "$previous" | tar -x -C "$old/src" && [[ -f $old/src/debian/changelog ]]; then
        sed -i '1s/(\([^)]*\))/(\1~before)/' "$old/src/debian/changelog"
        if (cd "$old/src" && DEB_BUILD_OPTIONS="parallel=${PACKAGE_JOBS:-2} nocheck" \
            dpkg-buildpackage -us -uc -b) >"$WORK/old-build.log" 2>&1; then
            cp "$old"/rollaway_*.deb "$repo/"
            (cd "$repo" && dpkg-scanpackages . >Packages 2>/dev/null)
            echo "piuparts: the upgrade from $(basename "$old"/rollaway_*.deb) (built from $(git rev-parse --short "$previous"))"
        else
            tail -20 "$WORK/old-build.log" >&2
            fail "the package of $previous did not build: no upgrade test"
        fi
    fi
    local base=$BUILD/piuparts-base.tgz args=(-d "$distro" -m "$mirror")
    if [[ -s $base ]]; then args+=(-b "$base"); else args+=(-s "$base"); fi
    if [[ -s $repo/Packages ]]; then
        args+=(--bindmount "$repo" --extra-repo "deb [trusted=yes] file://$repo ./")
    fi
    # The log is kept beside the build for a look afterwards.
    if "$piuparts" "${args[@]}" "$deb" >"$BUILD/piuparts.log" 2>&1; then
        echo "piuparts passed (log: $BUILD/piuparts.log): $(tail -n 1 "$BUILD/piuparts.log")"
    else
        grep -E 'FAIL|ERROR' "$BUILD/piuparts.log" | head -20 >&2
        tail -20 "$BUILD/piuparts.log" >&2
        rm -f "$base"
        fail "piuparts found a fault in the package"
    fi
}
piupartsCheck

if [[ $failures -gt 0 ]]; then
    echo "$failures failures" >&2
    exit 1
fi
echo "the package installs, lints clean, and plays from anywhere"
