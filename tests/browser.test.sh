#!/usr/bin/env bash
# The browser build in headless chromium (tests/browser/page.test.cjs,
# controls.test.cjs, levels.test.cjs and editor.test.cjs) and Lighthouse's
# audit of the published page (audit.cjs); first, that only the page's
# bridge script calls the game (bridge.test.cjs, the sources alone).
#
#   bash tests/browser.test.sh BUILD_DIR      (from the source folder; CTest does this)
#
# Builds the browser build into BUILD_DIR/browser-web with emscripten,
# installs the pinned playwright-core and lighthouse from the npm registry
# into BUILD_DIR/browser-node (npm ci, once per lock file), compares the
# page's frames with those that BUILD_DIR/snapshot draws, and audits the page
# with Lighthouse. Exits 77 (skipped) when
# emscripten, chromium or npm is missing: WITH_WEB=1 scripts/install-deps, or
# make test-web. ROLLAWAY_CHROMIUM names another chromium; none is ever
# downloaded.
set -euo pipefail

SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:?usage: bash tests/browser.test.sh BUILD_DIR}" && pwd)

skip() {
    echo "skipped: $* (install the packages emscripten chromium npm: scripts/install-deps)"
    exit 77
}
# The page is held to the frames of a build for this machine; a cross build
# (run through its emulator) has its own frame check.
[ -z "${ROLLAWAY_RUN_PREFIX:-}" ] || { echo "skipped: the browser test runs with the build for this machine, not under an emulator"; exit 77; }
command -v emcmake >/dev/null 2>&1 || skip "emscripten is not installed"
command -v npm >/dev/null 2>&1 || skip "npm is not installed"
CHROMIUM=${ROLLAWAY_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
[ -n "$CHROMIUM" ] || skip "chromium is not installed"
[ -x "$BUILD/snapshot" ] || { echo "FAIL: $BUILD/snapshot is missing"; exit 1; }
[ -x "$BUILD/runsound" ] || { echo "FAIL: $BUILD/runsound is missing"; exit 1; }
status=0

# Only the bridge script calls the game's module (a look at the sources).
node "$SRC/tests/browser/bridge.test.cjs" "$SRC/web" || status=1

WEB=$BUILD/browser-web
started=$(date +%s)
JOBS=${JOBS:-2} "$SRC/scripts/build-web" "$WEB" >"$BUILD/browser-build.log" 2>&1 ||
    { cat "$BUILD/browser-build.log"; echo "FAIL: the browser build failed"; exit 1; }
echo "browser build: $(( $(date +%s) - started )) s"

NODE=$BUILD/browser-node
# package.json pins what lighthouse's trace engine asks for as "latest", so
# that npm ci installs what the lock file holds.
if ! cmp -s "$SRC/tests/browser/package-lock.json" "$NODE/package-lock.json" || [ ! -d "$NODE/node_modules" ]; then
    rm -rf "$NODE"
    mkdir -p "$NODE"
    cp "$SRC/tests/browser/package.json" "$SRC/tests/browser/package-lock.json" "$NODE/"
    (cd "$NODE" && npm ci --no-audit --no-fund --loglevel=error)
fi

OUT=$BUILD/browser-out
rm -rf "$OUT"
NODE_PATH=$NODE/node_modules node "$SRC/tests/browser/page.test.cjs" "$WEB/site" "$BUILD/snapshot" "$SRC/data" \
    "$SRC/tests/solutions/level0.txt" "$OUT" "$CHROMIUM" || status=1
# A phone that paints the page half read: nothing moves once it is all read.
NODE_PATH=$NODE/node_modules node "$SRC/tests/browser/halfread.test.cjs" "$WEB/site" "$CHROMIUM" || status=1
# Damaged and missing images in the page's package: the desktop's words.
NODE_PATH=$NODE/node_modules node "$SRC/tests/browser/images.test.cjs" "$WEB/site" "$BUILD/snapshot" "$SRC/data" \
    "$OUT/images" "$CHROMIUM" || status=1
# The phone's controls case by case, and leaving the page with keys held or paused.
NODE_PATH=$NODE/node_modules node "$SRC/tests/browser/controls.test.cjs" "$WEB/site" "$CHROMIUM" || status=1
# The page's sound: the first gesture, its switches, hidden and paused, and
# a run's samples against runsound's.
NODE_PATH=$NODE/node_modules node "$SRC/tests/browser/sound.test.cjs" "$WEB/site" "$CHROMIUM" "$BUILD/runsound" \
    "$SRC/data" "$OUT/sound" || status=1
# The player's own levels: open, drop, share, damaged links.
NODE_PATH=$NODE/node_modules node "$SRC/tests/browser/levels.test.cjs" "$WEB/site" "$BUILD/snapshot" "$BUILD/levelcheck" \
    "$SRC/data" "$OUT/levels" "$CHROMIUM" || status=1
# Lighthouse's audit of the published page (the scores printed; what the
# page decides held).
NODE_PATH=$NODE/node_modules node "$SRC/tests/browser/audit.cjs" "$WEB/site" "$OUT/audit" "$CHROMIUM" || status=1
# The level editor: painted by touch, played, shared, kept.
NODE_PATH=$NODE/node_modules node "$SRC/tests/browser/editor.test.cjs" "$WEB/site" "$BUILD/levelcheck" \
    "$SRC/data" "$OUT/editor" "$CHROMIUM" || status=1
# The records the page keeps: the Levels list, reloads, offline, storage that
# fails, the results' line against the desktop's, an older page's records.
NODE_PATH=$NODE/node_modules node "$SRC/tests/browser/records.test.cjs" "$WEB/site" "$OUT/records" "$CHROMIUM" \
    "$BUILD/snapshot" "$SRC/data" "$SRC/tests/solutions/level0.txt" || status=1
# Runs: finish by touch, share the run, watch it in a new context, damaged links.
NODE_PATH=$NODE/node_modules node "$SRC/tests/browser/runs.test.cjs" "$WEB/site" "$CHROMIUM" "$BUILD/snapshot" \
    "$SRC/data" "$OUT/runs" || status=1
# Every shipped level replayed by its script, every frame against the desktop's.
NODE_PATH=$NODE/node_modules node "$SRC/tests/browser/replays.test.cjs" "$WEB/site" "$BUILD/snapshot" "$SRC/data" \
    "$SRC/tests/solutions" "$OUT/replays" "$CHROMIUM" || status=1
exit $status
