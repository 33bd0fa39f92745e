#!/usr/bin/env bash
# --help and --version of each program: on standard output, nothing on standard error,
# exit status 0; --version gives the program's version and the rules version of
# src/run/version.h, and --help the program's usage.
#
#   check_help.sh <version.h> <program>...
set -u
version_h=$1
shift

text_of() { sed -n "s/.*$1\[\] = \"\([^\"]*\)\".*/\1/p" "$version_h"; }
program_version=$(text_of PROGRAM_VERSION)
rules_version=$(text_of RULES_VERSION)
[ -n "$program_version" ] && [ -n "$rules_version" ] || { echo "FAIL: no versions in $version_h" >&2; exit 1; }

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
scratch=$(mktemp -d) && trap 'rm -rf "$scratch"' EXIT

for program in "$@"; do
    name=$(basename "$program")
    for switch in --help --version; do
        "$program" "$switch" >"$scratch/out" 2>"$scratch/err" </dev/null
        status=$?
        [ "$status" -eq 0 ] || fail "$name $switch: exit status $status, not 0"
        [ -s "$scratch/err" ] && fail "$name $switch wrote to standard error: $(head -n 3 "$scratch/err")"
        [ -s "$scratch/out" ] || fail "$name $switch wrote nothing to standard output"
        if [ "$switch" = --version ]; then
            [ "$(head -n 1 "$scratch/out")" = "$name $program_version" ] ||
                fail "$name --version does not begin with '$name $program_version': $(head -n 1 "$scratch/out")"
            grep -qF "Rules Version $rules_version" "$scratch/out" ||
                fail "$name --version does not give the rules version $rules_version"
        else
            grep -qi "^usage: *$name " "$scratch/out" || fail "$name --help gives no usage line"
        fi
    done
    # A failed write of the text is no success.
    if [ -w /dev/full ]; then
        "$program" --help >/dev/full 2>/dev/null </dev/null && fail "$name --help to a full device ended with 0"
    fi
done

[ "$failures" -eq 0 ] || exit 1
echo "PASS: --help and --version of $# programs"
