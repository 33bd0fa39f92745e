#!/usr/bin/env bash
# The rule reference in docs/ must be what the kit tool prints from the rule table and
# the sample kit's texts.
#
#   check_rules.sh <kavlo-kit> <sample kit dir> <rules.md>
set -u
tool=$1 kit=$2 reference=$3
out=$(mktemp) || exit 1
trap 'rm -f "$out"' EXIT
"$tool" rules "$kit" >"$out" || { echo "FAIL: kavlo-kit rules exited with status $?" >&2; exit 1; }
if ! diff -u --label "$reference" --label "kavlo-kit rules" "$reference" "$out" >&2; then
    echo "FAIL: $reference is stale; rewrite it with: build/kavlo-kit rules kit > docs/rules.md" >&2
    exit 1
fi
echo "PASS: $reference is what kavlo-kit rules prints"
