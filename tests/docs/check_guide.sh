#!/usr/bin/env bash
# Runs every console block of a guide and compares what its commands print with what
# the guide shows, so that the guide cannot go stale.
#
#   check_guide.sh <guide.md> <kavlo-validate> <kavlo-kit> <kit dir> <examples dir> <scratch dir> [<kavlo-report>]
#
# A console block is a fenced block opened with ```console. Its lines that begin with
# "$ " are commands; the lines after a command, up to the next command or the end of
# the block, are what it prints: standard output and standard error together, as a
# person sees them in a terminal. Each block runs in a fresh directory that holds the
# kit and the examples, with the programs on the PATH as kavlo-validate, kavlo-kit
# and kavlo-report; its commands run in turn in one shell, so that a later command sees
# what an earlier one left. The shell runs under a pseudo-terminal (script), so that
# the program writes to a terminal, as it does for a person. The programs and the
# sample kit are laid out as the .deb installs them, in <scratch>/usr, which the output
# names as /usr (the hints of a person's run name the kit that came with the program).
#
# Compared: every line, less carriage returns and trailing blanks (the error file's
# lines end in filler spaces that an editor would strip); masked: the seconds elapsed
# and the records per second, which depend on the clock.
#
# KAVLO_UPDATE_GUIDE=1 rewrites each block of the guide with what its commands print
# (read the result before committing it).
set -u
guide=$1 validate=$2 kit_tool=$3 kit=$4 examples=$5 scratch=$6 report=${7:-}

fail() { echo "FAIL: $*" >&2; exit 1; }
command -v script >/dev/null || fail "needs script (util-linux) to run the commands under a terminal"

root=$scratch/usr
rm -rf "$scratch" && mkdir -p "$root/bin" "$root/share/kavlo-validate/kit" || exit 1
cp "$validate" "$root/bin/kavlo-validate" && cp "$kit_tool" "$root/bin/kavlo-kit" &&
    cp "$kit"/* "$root/share/kavlo-validate/kit/" || fail "cannot lay out the programs and the kit in $root"
[ -n "$report" ] && { cp "$report" "$root/bin/kavlo-report" || exit 1; }
# The installed tree's place as a person's machine has it.
installed() { sed -e "s|$(printf '%s' "$root" | sed 's/[][\.*^$|]/\\&/g')|/usr|g"; }

# Splits the guide into blocks: block.N/commands.sh (each command echoed as the guide
# shows it, then run), block.N/expected and block.N/line (where the block starts).
awk -v dir="$scratch" '
    function quoted(text) { gsub(/\047/, "\047\\\047\047", text); return "\047" text "\047" }
    /^```console[[:space:]]*$/ && !inside {
        inside = 1; n++; base = dir "/block." n
        system("mkdir -p " quoted(base))
        print NR > (base "/line")
        printf "" > (base "/expected")
        printf "" > (base "/commands.sh")
        next
    }
    /^```/ && inside { inside = 0; close(base "/expected"); close(base "/commands.sh"); next }
    inside && /^\$ / {
        print > (base "/expected")
        # Echoing the command must not change the $? that it may ask for.
        print "status_=$?; printf \"%s\\n\" " quoted($0) "; restore_ $status_" > (base "/commands.sh")
        print substr($0, 3) > (base "/commands.sh")
        next
    }
    inside { print > (base "/expected") }
    END { if (inside) { print "unclosed console block" > "/dev/stderr"; exit 1 } }
' "$guide" || fail "cannot read the console blocks of $guide"

normalise() {
    tr -d '\r' | sed -E -e 's/[[:space:]]+$//' \
        -e 's/[0-9]+ seconds elapsed\. [0-9]+ records\/second\./# seconds elapsed. # records\/second./' \
        -e 's/^(SecondsElapsed|SecondsPerRecord)=[0-9]+$/\1=#/'
}

blocks=0 commands=0 failed=0
while [ -d "$scratch/block.$((blocks + 1))" ]; do
    blocks=$((blocks + 1))
    base=$scratch/block.$blocks
    commands=$((commands + $(grep -c '^\$ ' "$base/expected")))
    work=$base/work
    mkdir -p "$work" && cp "$kit"/* "$examples"/* "$work"/ || fail "cannot lay the kit and the examples"
    {
        echo "cd $(printf '%q' "$work") || exit 1"
        echo "export PATH=$(printf '%q' "$root/bin"):\$PATH LC_ALL=C"
        echo "restore_() { return \"\$1\"; }"
        cat "$base/commands.sh"
    } >"$base/session.sh"
    timeout 120 script -qec "bash --noprofile --norc $(printf '%q' "$base/session.sh")" /dev/null \
        </dev/null 2>&1 | installed >"$base/actual.raw"
    normalise <"$base/actual.raw" >"$base/actual"
    normalise <"$base/expected" >"$base/wanted"
    if ! diff -u --label "$guide:$(cat "$base/line") (the guide)" --label "what the commands print" \
        "$base/wanted" "$base/actual" >&2; then
        failed=$((failed + 1))
    fi
done

[ "$blocks" -gt 0 ] || fail "no console block in $guide"

if [ "${KAVLO_UPDATE_GUIDE:-}" = 1 ]; then
    awk -v dir="$scratch" '
        /^```console[[:space:]]*$/ && !inside {
            inside = 1; n++; print
            file = dir "/block." n "/actual.raw"
            while ((getline line < file) > 0) { gsub(/\r/, "", line); sub(/[[:space:]]+$/, "", line); print line }
            close(file)
            next
        }
        /^```/ && inside { inside = 0 }
        !inside { print }
    ' "$guide" >"$scratch/guide.md" && cp "$scratch/guide.md" "$guide" || fail "cannot rewrite $guide"
    echo "UPDATED: $guide ($blocks console blocks)"
    exit 0
fi
[ "$failed" -eq 0 ] || fail "$failed of $blocks console blocks of $guide differ from what their commands print"
echo "PASS: $blocks console blocks, $commands commands"
