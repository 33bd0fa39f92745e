#!/usr/bin/env bash
# Runs the Windows build's hand run as docs/development.md writes it: the ```sh block
# after the line that names this test, from the project's root, as a person would.
# The sample's error file must then be the one the Linux build writes.
#
#   check_hand_run.sh <development.md> <project root> <build dir> <expected 05046.err>
#
# The block names build-windows/, the windows preset's build directory; another build
# directory is not what it describes, and the test is skipped (status 77).
set -u
doc=$1 root=$2 build=$3 expected=$4

fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$(cd "$build" && pwd -P)" = "$(cd "$root" && pwd -P)/build-windows" ] ||
    { echo "SKIP: the block is written for build-windows/, not $build"; exit 77; }

block=$(awk '
    /docs\.windows_hand_run/ { armed = 1; next }
    armed && /^```sh[[:space:]]*$/ { inside = 1; next }
    inside && /^```/ { exit }
    inside { print }
' "$doc")
[ -n "$block" ] || fail "no block after the line naming docs.windows_hand_run in $doc"

rm -rf "$root/build-windows/by-hand"
(cd "$root" && bash -e -c "$block") >"$build/by-hand.out" 2>&1
status=$?
[ "$status" -eq 0 ] || { cat "$build/by-hand.out"; fail "the hand run ended with status $status, not 0 (errors found)"; }
cmp "$root/build-windows/by-hand/05046.err" "$expected" || fail "the hand run's 05046.err differs from $expected"
echo "PASS: the hand run of $doc writes the sample's error file"
