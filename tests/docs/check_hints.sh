#!/usr/bin/env bash
# The hint that follows an internal error in a person's run when standard error is a
# terminal, and its absence everywhere else:
#
#   check_hints.sh <kavlo-validate> <kit dir> <examples dir> <scratch dir>
#
# The program and the kit are laid out as the .deb installs them (<scratch>/usr/bin and
# <scratch>/usr/share/kavlo-validate/kit), so that the hint can name the kit that came
# with the program. Each case runs under a pseudo-terminal (script); what it prints on
# the terminal must end with the internal error's line and then the hint.
set -u
validate=$1 kit=$2 examples=$3 scratch=$4

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
command -v script >/dev/null || { echo "FAIL: needs script (util-linux)" >&2; exit 1; }
failures=0
root=$scratch/usr
rm -rf "$scratch" && mkdir -p "$root/bin" "$root/share/kavlo-validate/kit" || exit 1
cp "$validate" "$root/bin/kavlo-validate" && cp "$kit"/* "$root/share/kavlo-validate/kit/" || exit 1
installed_kit=$(cd "$root/share/kavlo-validate/kit" && pwd -P)

# at_terminal <case> <command>: runs the command in <scratch>/<case>/work under a
# terminal; its output, carriage returns dropped, is left in <scratch>/<case>/seen.
at_terminal() {
    (cd "$scratch/$1/work" && PATH=$root/bin:$PATH script -qec "$2" /dev/null </dev/null) | tr -d '\r' \
        >"$scratch/$1/seen"
}

# lay <case> [kit files left out...]: a working directory with the sample data and the
# kit but the files named.
lay() {
    local name=$1
    shift
    mkdir -p "$scratch/$name/work" && cp "$kit"/* "$examples/sample.csv" "$scratch/$name/work/" || exit 1
    for file in "$@"; do rm -f "$scratch/$name/work/$file"; done
}

# expect_hint <case> <internal error number> <text>...: the last two lines are the
# internal error's and a hint that holds every text given.
expect_hint() {
    local name=$1 number=$2
    shift 2
    local seen=$scratch/$name/seen
    [ "$(tail -n 2 "$seen" | head -n 1)" = "kavlo-validate- Internal Error: #$number" ] ||
        fail "$name: the line before the last is not internal error #$number:"$'\n'"$(cat "$seen")"
    local hint
    hint=$(tail -n 1 "$seen")
    [ "${hint#Hint: }" != "$hint" ] || fail "$name: the last line is no hint: $hint"
    for text in "$@"; do
        grep -qF -- "$text" <<<"$hint" || fail "$name: the hint does not say '$text': $hint"
    done
}

# A directory without the kit, whose -p lacks its slash: the hint names the file as -p
# made it, the slash it needs, and the kit installed with the program.
mkdir -p "$scratch/p_without_slash/work" "$scratch/p_without_slash/ref" &&
    cp "$examples/sample.csv" "$scratch/p_without_slash/work/" && cp "$kit"/* "$scratch/p_without_slash/ref/"
at_terminal p_without_slash "kavlo-validate sample.csv -p../ref"
expect_hint p_without_slash 4 "postcode.csv was looked for in the current directory, then as ../refpostcode.csv" \
    "-p../ref/" "the kit that came with the program is in $installed_kit"

lay unknown_switch
at_terminal unknown_switch "kavlo-validate sample.csv -k"
expect_hint unknown_switch 3 "kavlo-validate --help"

lay short_texts 05046.bin
at_terminal short_texts "kavlo-validate sample.csv -x"
expect_hint short_texts 4 "05046.bin" "$installed_kit" "leave out -x"

lay no_data_file
at_terminal no_data_file "kavlo-validate -h"
expect_hint no_data_file 4 "no data file was given" "kavlo-validate --help"

# Automated mode at a terminal: no hint, and the same bytes as through a pipe.
lay automated 05046rl.csv
at_terminal automated "kavlo-validate -f46 -orecords.txt sample.csv"
(cd "$scratch/automated/work" && "$root/bin/kavlo-validate" -f46 -orecords.txt sample.csv >/dev/null 2>"../piped")
grep -q '^Hint:' "$scratch/automated/seen" && fail "automated mode gave a hint:"$'\n'"$(cat "$scratch/automated/seen")"
cmp -s "$scratch/automated/seen" "$scratch/automated/piped" ||
    fail "automated mode at a terminal differs from its run through a pipe:"$'\n'"$(cat "$scratch/automated/seen")"

# A person's run at a terminal whose standard error goes to a file: today's bytes.
lay redirected
at_terminal redirected "kavlo-validate sample.csv -k 2>err.txt"
printf 'Unknown command line switch: -k\nkavlo-validate- Internal Error: #3\n' >"$scratch/redirected/wanted"
cmp -s "$scratch/redirected/work/err.txt" "$scratch/redirected/wanted" ||
    fail "standard error sent to a file holds more than the messages:"$'\n'"$(cat "$scratch/redirected/work/err.txt")"

[ "$failures" -eq 0 ] || exit 1
echo "PASS: the hints at a terminal, none in automated mode or when standard error is a file"
