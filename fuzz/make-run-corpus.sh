#!/usr/bin/env bash
# Writes the seeds of fuzz/run-corpus/: runs of shipped levels found by
# levelsolve, and damaged ones cut from them. The files are committed, so
# this is only needed when the run format, the physics or the shipped
# levels change; RunCorpus's test holds the seeds to today's reader.
#
#   fuzz/make-run-corpus.sh [LEVELSOLVE]    (default: build/levelsolve)
set -euo pipefail
cd "$(dirname "$0")"
solve=${1:-../build/levelsolve}
[[ -x $solve ]] || { echo "make-run-corpus: no levelsolve at $solve (make build)" >&2; exit 1; }
out=run-corpus
mkdir -p "$out"
# A sanitizer build's levelsolve would end on its leak report.
export ASAN_OPTIONS=detect_leaks=0

# Finished runs: plain, with every coin, and a longer one.
"$solve" --run "$out/shipped-level0" ../data/level0.txt >/dev/null
"$solve" --coins --run "$out/shipped-level1-coins" ../data/level1.txt >/dev/null
"$solve" --run "$out/shipped-level2" ../data/level2.txt >/dev/null

# Damaged: cut inside the level's packed bytes, the magic alone, and a
# version the reader does not know.
head -c 80 "$out/shipped-level2" >"$out/cut-short"
printf 'ROLLAWAY\000' >"$out/magic-only"
printf 'ROLLAWAY\002\000' >"$out/version-2"
