#!/usr/bin/env bash
# The switch lists of the programs, their manual pages and the guide agree:
#
#   check_switches.sh <kavlo-validate> <kavlo-report> <man dir> <guide.md> <scratch dir>
#
# - every switch of kavlo-validate's usage text and of its --help has an entry in
#   OPTIONS of kavlo-validate.1, and every option of `kavlo-report --help` one in
#   kavlo-report.1;
# - every switch that a page lists is accepted by its program (a switch the program
#   does not know would be a page that has run ahead of it, or a misprint);
# - a switch of kavlo-validate.1 that the usage text and --help leave out is marked
#   hidden there;
# - the guide's table of all the switches has every switch of kavlo-validate.1.
# A switch is named by its letters without its value: -e for -e<n>, -tc, --kit.
set -u
validate=$1 report=$2 man=$3 guide=$4 scratch=$5

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
rm -rf "$scratch" && mkdir -p "$scratch" && cd "$scratch" || exit 1

# Prints "switch<TAB>hidden" for each switch named in the tag line of an entry of the
# page's OPTIONS section; hidden is 1 when the entry says the switch is hidden.
page_switches() {
    awk '
        function flush() {
            if (tag == "") return
            n = split(tag, words, /[[:space:]"]+/)
            for (i = 1; i <= n; i++)
                if (words[i] ~ /^--?[a-z][a-z-]*$/) print words[i] "\t" (body ~ /[Hh]idden/ ? 1 : 0)
            tag = ""; body = ""
        }
        /^\.SH/ { flush(); options = ($0 ~ /^\.SH OPTIONS/); next }
        !options { next }
        /^\.TP/ { flush(); want_tag = 1; next }
        want_tag {
            want_tag = 0; tag = $0
            gsub(/\\-/, "-", tag); gsub(/\\f[A-Z]/, " ", tag); sub(/^\.[A-Z]+/, "", tag)
            next
        }
        { body = body " " $0 }
        END { flush() }
    ' "$1"
}

# kavlo-validate: the usage text, written when it is started without arguments.
"$validate" >/dev/null 2>usage.txt </dev/null
usage=$(grep -oE $'^\t-[a-zA-Z]+' usage.txt | tr -d '\t' | sort -u)
[ -n "$usage" ] || fail "no switch found in kavlo-validate's usage text"
# --help: each line of its switch list begins with two blanks and the switches.
"$validate" --help >help.txt 2>&1 </dev/null || fail "kavlo-validate --help ended with $?"
help_switches=$(grep -E '^  -' help.txt | grep -oE '(^|[ ,])--?[a-z]+' | tr -d ' ,' | sort -u)
[ -n "$help_switches" ] || fail "no switch found in kavlo-validate --help"
page_switches "$man/kavlo-validate.1" >validate.page
[ -s validate.page ] || fail "no switch found in OPTIONS of kavlo-validate.1"
guide_switches=$(sed -n '/^## 8\. /,/^## [^8]/p' "$guide" | grep -oE '`--?[a-z]+' | tr -d '`' | sort -u)
[ -n "$guide_switches" ] || fail "no switch found in section 8 of the guide"

for s in $usage; do
    grep -q "^$s"$'\t' validate.page || fail "kavlo-validate.1: no entry in OPTIONS for $s of the usage text"
done
for s in $help_switches; do
    grep -q -- "^$s"$'\t' validate.page || fail "kavlo-validate.1: no entry in OPTIONS for $s of --help"
done
while IFS=$'\t' read -r s hidden; do
    # A one-letter switch takes whatever follows as its value; with no data file the
    # run then stops at opening it, not at the switch.
    value=; [ ${#s} -eq 2 ] && value=1
    out=$("$validate" "$s$value" 2>&1 </dev/null)
    status=$?
    if [ $status -eq 3 ] || grep -q 'Unknown command line switch' <<<"$out"; then
        fail "kavlo-validate.1 lists $s, which kavlo-validate does not accept"
    fi
    if ! grep -qx -- "$s" <<<"$usage"$'\n'"$help_switches" && [ "$hidden" != 1 ]; then
        fail "kavlo-validate.1: $s is in neither the usage text nor --help but not marked hidden"
    fi
    grep -qx -- "$s" <<<"$guide_switches" || fail "the guide's section 8 does not list $s of kavlo-validate.1"
done <validate.page

# kavlo-report: the options of --help.
help=$("$report" --help | grep -oE '^ +--?[a-z][a-z-]*' | tr -d ' ' | sort -u)
[ -n "$help" ] || fail "no option found in kavlo-report --help"
page_switches "$man/kavlo-report.1" >report.page
for s in $help; do
    grep -q -- "^$s"$'\t' report.page || fail "kavlo-report.1: no entry in OPTIONS for $s of --help"
done
while IFS=$'\t' read -r s hidden; do
    "$report" "$s" value no-such.err >/dev/null 2>&1
    [ $? -ne 2 ] || fail "kavlo-report.1 lists $s, which kavlo-report does not accept"
done <report.page

[ "$failures" -eq 0 ] || exit 1
echo "PASS: $(wc -l <validate.page) switches of kavlo-validate.1, $(wc -l <report.page) options of kavlo-report.1"
