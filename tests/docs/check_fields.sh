#!/usr/bin/env bash
# The field reference in docs/ must be what the kit tool prints from the field table.
#
#   check_fields.sh <kavlo-kit> <fields.md>
set -u
tool=$1 reference=$2
out=$(mktemp) || exit 1
trap 'rm -f "$out"' EXIT
"$tool" fields >"$out" || { echo "FAIL: kavlo-kit fields exited with status $?" >&2; exit 1; }
if ! diff -u --label "$reference" --label "kavlo-kit fields" "$reference" "$out" >&2; then
    echo "FAIL: $reference is stale; rewrite it with: build/kavlo-kit fields > docs/fields.md" >&2
    exit 1
fi
echo "PASS: $reference is what kavlo-kit fields prints"
