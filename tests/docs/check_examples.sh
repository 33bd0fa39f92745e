#!/usr/bin/env bash
# The sample data in examples/ must be what tools/make_examples.py writes, so that
# what the script says of each record is what the committed files hold.
#
#   check_examples.sh <python> <make_examples.py> <examples dir> <scratch dir>
set -u
python=$1 script=$2 examples=$3 scratch=$4
rm -rf "$scratch" && mkdir -p "$scratch" || exit 1
"$python" "$script" --out "$scratch" || { echo "FAIL: $script exited with status $?" >&2; exit 1; }
if ! diff -r "$examples" "$scratch" >&2; then
    echo "FAIL: $examples is not what $script writes; rerun it and commit the result" >&2
    exit 1
fi
echo "PASS: $examples is what $script writes"
