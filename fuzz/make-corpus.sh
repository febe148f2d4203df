#!/usr/bin/env bash
# Writes the hostile seed files of fuzz/corpus/ and copies the shipped levels
# next to them. Run from anywhere; the files are committed, so this is only
# needed when the seeds or the shipped levels change.
set -euo pipefail
cd "$(dirname "$0")"
out=corpus
mkdir -p "$out"

seed() { printf "$2" > "$out/$1"; }
repeat() { head -c "$2" /dev/zero | tr '\0' "$1"; }

# Files that are hardly level files at all.
seed empty ''
seed lone-lf '\n'
seed lone-cr '\r'
seed no-line-end 'S_oE'
seed only-at '@'
seed at-then-lf '@\n'
seed nul-ff-bytes '\000\377\000\377\377\000\000\377\n\377\000\n@\000@\377@'
seed nul-ff-board 'S\000_\377E\n\377\000o\377\n@3\000@\377\000\377@'
seed empty-first-line '\nS_E\n@30@Empty first line@'

# Line ends of every kind.
seed crlf '#####\r\n#S_E#\r\n#####\r\n@30@Two-byte line ends@\r\n'
seed cr '#####\r#S_E#\r#####\r@30@Lone CR@\r'
seed mixed-ends '###\n#S#\r#E#\r\n###\n@30@Mixed@'
seed empty-line-before-at '#####\n#S_E#\n#####\n\n@30@An empty line@'
seed last-row-then-at '#####\n#S_E#\n#####@30@No last line end@'

# Sizes at and past the limits.
{ printf 'S'; repeat _ 99999; printf '\nE\n@30@A 100,000-byte first line@'; } > "$out/first-line-100000"
{ printf 'S\n'; for ((i = 0; i < 4998; ++i)); do printf '_\n'; done; printf 'E\n@30@5,000 rows@'; } > "$out/rows-5000"
# 2048 x 2048 is the largest board; one more row is refused.
{ printf 'S'; repeat _ 2047; printf '\n'; repeat '\n' 2047; printf '@30@Largest board@'; } > "$out/board-2048x2048"
{ printf 'S'; repeat _ 2047; printf '\n'; repeat '\n' 2048; printf '@30@One row too many@'; } > "$out/board-2048x2049"

# Fields of every length and value.
seed time-huge 'S_E\n@99999999999999999999@Huge time@'
seed time-huge-negative 'S_E\n@-99999999999999999999@Huge negative time@'
seed time-max 'S_E\n@99999@Longest time@'
seed time-blank-sign ' S_E\n@ -5 @Minus five@'
seed time-empty 'S_E\n@@No time@'
seed time-unclosed 'S_E\n@45'
{ printf 'S_E\n@'; repeat 0 78; printf '30@Time field of 80 bytes@'; } > "$out/time-80"
{ printf 'S_E\n@'; repeat 9 10000; printf '@Time field of 10,000 bytes@'; } > "$out/time-10000"
{ printf 'S_E\n@30@'; repeat T 80; printf '@'; } > "$out/title-80"
{ printf 'S_E\n@30@'; repeat T 10000; printf '@'; } > "$out/title-10000"
seed title-control-bytes 'S_E\n@30@\001\002\t\r\n\037 \177\200\377 end@'

# Boards that roll the ball into every corner of the physics.
seed no-start '#####\n#__E#\n#####\n@30@No start@'
seed two-starts 'S___S\n_____\n@30@Two starts@'
seed start-on-edge '___S\n@30@Start on the edge@'
seed pushers-off-board 'S>>>>\n^<v<v\n>>>>>\n@30@Pushers off the board@'
seed walls-all-round '#########\n#S#_#_#_#\n##_#_#_##\n#_#_#_#E#\n#########\n@30@Walls@'
seed wall-corners '#_#_#\n_#S#_\n#_#_#\n_#_#_\n#_#_#\n@30@Corners@'
seed coins-everywhere 'Soooooooo\nooooooooo\nooooooooE\n@30@Coins@'
seed ice-and-rough 'S=========~~~~~~~~E\n@5@Ice and rough@'
seed unknown-bytes 'S_X_E\nabcde\n@30@Unknown cell bytes@'
seed worked-example '#######\n#S_o_E#\n#_~=_.#\n#######\n@30@First steps@'
seed exit-at-start 'E\n@99999@Exit at the start@'

# The shipped levels, when there are any.
shopt -s nullglob
for level in ../data/level*.txt; do
    cp "$level" "$out/shipped-$(basename "$level" .txt)"
done
