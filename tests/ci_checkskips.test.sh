#!/usr/bin/env bash
# .ci/check-skips on small made-up test logs, each as CTest writes
# Testing/Temporary/LastTest.log, against a made-up list of allowed skips:
# a skip the list allows for its step passes; the same skip in another step,
# a GoogleTest skip and a script's "skipped:" line each fail the check, and
# name the test and the step.
#
#   bash tests/ci_checkskips.test.sh BUILD_DIR   (from the source folder; CTest does this)
set -uo pipefail

WORK=$(mktemp -d "${TMPDIR:-/tmp}/rollaway-checkskips.XXXXXX") || exit 1
trap 'rm -rf "$WORK"' EXIT
# The script reads the list beside itself: a copy beside a list of our own.
mkdir -p "$WORK/.ci"
cp .ci/check-skips "$WORK/.ci/check-skips" || exit 1
cat >"$WORK/.ci/allowed-skips" <<'EOF'
# step  test                why
arm     Solve.TakesMinutes  too slow under qemu-arm
arm     browser             the page is held to this machine's frames
EOF

# One test's entry in the log: its name, then its output lines.
entry() {
    local name=$1
    shift
    printf '%s\n' "1/9 Testing: $name" "1/9 Test: $name" "Command: \"/bin/true\"" "Directory: /src" \
        "\"$name\" start time: Jan 01 00:00 UTC" "Output:" "----------------------------------------------------------"
    printf '%s\n' "$@"
    printf '%s\n' "<end of output>" "Test time =   0.01 sec" "----------------------------------------------------------" \
        "Test Passed." "\"$name\" end time: Jan 01 00:00 UTC" "\"$name\" time elapsed: 00:00:00" \
        "----------------------------------------------------------" ""
}

PASSED=$(entry Frame.Draws "[ RUN      ] Frame.Draws" "[       OK ] Frame.Draws (1 ms)" "[  PASSED  ] 1 test.")
GTEST_SKIP=$(entry Solve.TakesMinutes "[ RUN      ] Solve.TakesMinutes" "[  SKIPPED ] Solve.TakesMinutes (0 ms)")
OTHER_SKIP=$(entry Pixels.Blend "[ RUN      ] Pixels.Blend" "[  SKIPPED ] Pixels.Blend (0 ms)")
SCRIPT_SKIP=$(entry browser "skipped: chromium is missing (install the package chromium: scripts/install-deps)")
LEVELS_SKIP=$(entry levels_clean "skipped: no font")
# Words like "skipped" inside a line are no skip.
WORDY=$(entry levels_clean "levelcheck: 14 levels clean, none skipped: 0 errors")

failed=0
# case_of NAME STEP WANT_STATUS WANT_SAID ENTRY...: the check of a log of
# the entries, its status and a line it must print (stdout or stderr).
case_of() {
    local name=$1 step=$2 want=$3 said=$4
    shift 4
    local build=$WORK/build-$RANDOM$RANDOM
    mkdir -p "$build/Testing/Temporary"
    {
        echo "Start testing: Jan 01 00:00 UTC"
        echo "----------------------------------------------------------"
        printf '%s\n' "$@"
        echo "End testing: Jan 01 00:00 UTC"
    } >"$build/Testing/Temporary/LastTest.log"
    local output status
    output=$(bash "$WORK/.ci/check-skips" "$step" "$build" 2>&1)
    status=$?
    if [[ $status -ne $want || $output != *"$said"* ]]; then
        echo "FAIL: $name: status $status (want $want), said:"
        printf '    %s\n' "$output"
        echo "    (want a line with: $said)"
        failed=1
    else
        echo "ok: $name"
    fi
}

case_of "a clean log passes" test 0 "" "$PASSED" "$WORDY"
case_of "a skip allowed for its step passes" arm 0 "allowed skip in arm: Solve.TakesMinutes" "$PASSED" "$GTEST_SKIP"
case_of "a skip allowed for another step fails" test 1 \
    "check-skips: test: Solve.TakesMinutes skipped, and .ci/allowed-skips does not allow it" "$PASSED" "$GTEST_SKIP"
case_of "a script's skip allowed for another step fails" test 1 "check-skips: test: browser skipped" "$SCRIPT_SKIP"
case_of "a GoogleTest skip that is not allowed fails" arm 1 \
    "check-skips: arm: Pixels.Blend skipped, and .ci/allowed-skips does not allow it: [  SKIPPED ] Pixels.Blend" \
    "$GTEST_SKIP" "$OTHER_SKIP"
case_of "a skipped: line of a test not allowed fails" arm 1 \
    "check-skips: arm: levels_clean skipped, and .ci/allowed-skips does not allow it: skipped: no font" \
    "$PASSED" "$LEVELS_SKIP"

said=$(bash "$WORK/.ci/check-skips" test "$WORK/no-build" 2>&1)
status=$?
if [[ $status -ne 1 || $said != *"no test log at $WORK/no-build/Testing/Temporary/LastTest.log"* ]]; then
    echo "FAIL: a build without a test log: status $status, said: $said"
    failed=1
else
    echo "ok: a build without a test log fails"
fi
exit $failed
