#!/usr/bin/env bash
# The Debian package, as a player and a level maker meet it: built from this
# tree with scripts/make-deb, checked (file list, dependencies, lintian, the
# menu entry, the AppStream metadata, the manual pages), unpacked into a
# throwaway root, the installed game started from an unrelated folder with no
# --data (it must find its installed data and keep running), and the
# installed levelcheck run from the PATH on an installed level.
#
#   bash tests/desktop_package.test.sh BUILD_DIR   (from the source folder; CTest does this)
#
# Exits 77 (skipped) when the packaging tools or git are not there.
set -uo pipefail

SRC=$(cd "$(dirname "$0")/.." && pwd)
cd "$SRC" || exit 1

for tool in dpkg-buildpackage dh fakeroot dpkg-deb git; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is missing (scripts/install-deps installs it)"
        exit 77
    fi
done
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "skipped: the source folder is not a git work tree"
    exit 77
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/rollaway-package.XXXXXX")
GAME_PID=
cleanup() {
    if [[ -n $GAME_PID ]]; then
        kill "$GAME_PID" 2>/dev/null
        wait "$GAME_PID" 2>/dev/null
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

# Two jobs: the other tests run beside this one.
if ! JOBS=${PACKAGE_JOBS:-2} scripts/make-deb "$WORK/deb" >"$WORK/build.log" 2>&1; then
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
    echo "note: lintian is missing, the package is not linted"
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
fi

# The menu's command: the game by its installed path.
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[[ $exec_line == /usr/games/rollaway ]] || fail "the menu entry runs '$exec_line', not /usr/games/rollaway"
grep -qxF 'Categories=Game;ActionGame;' "$desktop" || fail "the menu entry is not in Game;ActionGame;"

# The installed game, started from a folder that has nothing of it and with
# no --data, finds its installed data and keeps running.
ELSEWHERE=$WORK/elsewhere
mkdir -p "$ELSEWHERE"
(cd "$ELSEWHERE" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy exec "$ROOT$exec_line") \
    >"$WORK/game.out" 2>"$WORK/game.err" &
GAME_PID=$!
for _ in $(seq 30); do
    kill -0 "$GAME_PID" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$GAME_PID" 2>/dev/null; then
    echo "the installed game runs from $ELSEWHERE"
    kill "$GAME_PID"
    wait "$GAME_PID" 2>/dev/null
else
    wait "$GAME_PID"
    fail "the installed game ended with status $? when started from another folder: $(cat "$WORK/game.err")"
fi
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

if [[ $failures -gt 0 ]]; then
    echo "$failures failures" >&2
    exit 1
fi
echo "the package installs, lints clean, and plays from anywhere"
